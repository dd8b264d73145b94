/*
 * Builds the header of a scan report as one JSON object from a scan record and a cutoff text.
 * export_header writes the outer keys and hands its JsonWriter to the helpers for the nested
 * objects. A helper is called straight after its key is written and must write exactly one value
 * there. The order of the calls is the order of the keys in the output.
 */
#include "export_header.h"

#include "kestova/common/json_writer.h"

namespace kestova::detail {

namespace {

// The keys below are written in ascending byte order by hand; a test parses the header into a sorted
// map and compares, so a key added out of order fails there.
void write_measurement_policy(JsonWriter& json) {
  json.begin_object();
  json.key("allocated").string(
      "Reported allocated bytes; hard links attributed to first observed path when identity available");
  json.key("cloudFiles").string("Metadata only; no content hydration");
  json.key("consistency").string("Observation over time; not a filesystem snapshot");
  json.key("linkTraversal").string("Do not follow links or junctions");
  json.key("logical").string("Sum of file lengths per discovered path");
  // Explains the nulls a reader meets in the totals, such as allocatedBytes when the scan has no
  // such sum.
  json.key("null").string("Measurement unavailable");
  json.key("units").string("bytes as decimal strings");
  json.end_object();
}

// The user name and key path stay out of the report.
void write_source(JsonWriter& json, const ScanRequest& source) {
  json.begin_object();
  json.key("host").string_or_null(source.host);
  json.key("kind").string(source.kind);
  json.key("platform").string_or_null(source.platform);
  json.key("port");
  // The key is already out, so both branches have to write a value.
  if (source.port) {
    json.number(static_cast<std::uint64_t>(*source.port));
  } else {
    json.null();
  }
  json.key("root").string(source.root);
  json.end_object();
}

void write_totals(JsonWriter& json, const ScanInfo& scan) {
  json.begin_object();
  // Byte sums go out as decimal text, as the "units" policy promises, while the counts are plain
  // numbers.
  json.key("allocatedBytes").string_or_null(scan.allocatedBytes);
  json.key("directories").number(scan.directories);
  json.key("entries").number(scan.entries);
  json.key("files").number(scan.files);
  json.key("issueCount").number(scan.issueCount);
  json.key("logicalBytes").string(scan.logicalBytes);
  json.end_object();
}

}  // namespace

std::string export_header(const ScanInfo& scan, std::string_view observation_cutoff) {
  std::string out;
  out.reserve(1024);
  JsonWriter json(out);
  json.begin_object();
  json.key("application").string("Kestova");
  json.key("applicationVersion").string("0.2.0");
  json.key("error").string_or_null(scan.error);
  json.key("finishedAt").string_or_null(scan.finishedAt);
  // Only a completed scan without issues counts as whole: "completed" with 3 issues gives true,
  // and so does any other status with 0 issues.
  json.key("isPartial").boolean(!(scan.status == "completed" && scan.issueCount == 0));
  json.key("measurementPolicy");
  write_measurement_policy(json);
  json.key("observationCutoff").string(observation_cutoff);
  json.key("scanId").string(scan.id);
  json.key("scanStatus").string(scan.status);
  json.key("schemaVersion").string("1.0");
  json.key("source");
  write_source(json, scan.source);
  json.key("startedAt").string(scan.startedAt);
  json.key("totals");
  write_totals(json, scan);
  json.end_object();
  return out;
}

}  // namespace kestova::detail
