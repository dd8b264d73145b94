/*
 * Turns the records into JSON text, with one private write function per record type that the
 * public functions share. The public functions differ in where the text goes: into a string the
 * caller owns, or into a new string that is returned. Nested records and lists pass the same
 * JsonWriter down, so a reply is built in one buffer. Keys are written in the order of the members
 * in the field tables that the readers use, and an absent value is written as null, not left out.
 */
#include "kestova/store/record_json.h"

#include "kestova/common/json_writer.h"

namespace kestova {

namespace {

// The reply writers start small and let the buffer grow.
constexpr std::size_t kReplyBufferStart = 128;

// Includes the user name and key path, unlike the source object of the report header, so this text
// is no substitute for that one.
void write_request(JsonWriter& json, const ScanRequest& request) {
  json.begin_object();
  json.key("kind").string(request.kind);
  json.key("root").string(request.root);
  json.key("host").string_or_null(request.host);
  json.key("port");
  // The key is already written, so an absent port still needs its null.
  if (request.port) {
    json.number(static_cast<std::uint64_t>(*request.port));
  } else {
    json.null();
  }
  json.key("username").string_or_null(request.username);
  json.key("keyPath").string_or_null(request.keyPath);
  json.key("platform").string_or_null(request.platform);
  json.end_object();
}

// The request is written as a nested object right after its "source" key, as the second field of
// the record.
void write_scan(JsonWriter& json, const ScanInfo& info) {
  json.begin_object();
  json.key("id").string(info.id);
  json.key("source");
  write_request(json, info.source);
  json.key("status").string(info.status);
  json.key("startedAt").string(info.startedAt);
  json.key("finishedAt").string_or_null(info.finishedAt);
  json.key("rootName").string(info.rootName);
  json.key("entries").number(info.entries);
  json.key("files").number(info.files);
  json.key("directories").number(info.directories);
  // The byte sums are already decimal text in the record. As strings they stay exact above 2^53,
  // where a reader that keeps numbers as doubles would round them.
  json.key("logicalBytes").string(info.logicalBytes);
  json.key("allocatedBytes").string_or_null(info.allocatedBytes);
  json.key("issueCount").number(info.issueCount);
  json.key("currentPath").string(info.currentPath);
  json.key("error").string_or_null(info.error);
  json.end_object();
}

void write_node(JsonWriter& json, const NodeInfo& node) {
  json.begin_object();
  json.key("id").number(node.id);
  // A node without a parent gets null here, which the OptionalId form of the field table accepts.
  json.key("parentId").number_or_null(node.parentId);
  json.key("name").string(node.name);
  json.key("path").string(node.path);
  json.key("kind").string(node.kind);
  json.key("logicalBytes").string(node.logicalBytes);
  json.key("allocatedBytes").string_or_null(node.allocatedBytes);
  json.key("files").number(node.files);
  json.key("directories").number(node.directories);
  json.key("modified").string_or_null(node.modified);
  json.key("complete").boolean(node.complete);
  json.key("shared").boolean(node.shared);
  json.end_object();
}

void write_issue(JsonWriter& json, const IssueInfo& issue) {
  json.begin_object();
  json.key("path").string(issue.path);
  json.key("kind").string(issue.kind);
  json.key("message").string(issue.message);
  json.end_object();
}

// An empty list still writes its brackets, so the key before it has a value.
void write_nodes(JsonWriter& json, const std::vector<NodeInfo>& nodes) {
  json.begin_array();
  for (const auto& node : nodes) write_node(json, node);
  json.end_array();
}

// Calls `write` with a writer over a fresh reply buffer and returns the text.
template <typename Write>
std::string written(Write write) {
  // The buffer outlives the writer's work on it: `write` has finished the whole value before the
  // text is returned. The reserve is only a starting size.
  std::string out;
  out.reserve(kReplyBufferStart);
  JsonWriter json(out);
  write(json);
  return out;
}

}  // namespace

// This overload leaves the buffer with the caller, who can keep its capacity between records.
void scan_request_to_json(const ScanRequest& request, std::string& out) {
  JsonWriter json(out);
  write_request(json, request);
}

void scan_info_to_json(const ScanInfo& info, std::string& out) {
  JsonWriter json(out);
  write_scan(json, info);
}

void node_info_to_json(const NodeInfo& node, std::string& out) {
  JsonWriter json(out);
  write_node(json, node);
}

void issue_info_to_json(const IssueInfo& issue, std::string& out) {
  JsonWriter json(out);
  write_issue(json, issue);
}

// totalChildren is taken from the result and not from the length of `children`, so the two may
// differ.
void browse_result_to_json(const BrowseResult& result, std::string& out) {
  JsonWriter json(out);
  json.begin_object();
  json.key("node");
  write_node(json, result.node);
  json.key("ancestors");
  write_nodes(json, result.ancestors);
  json.key("children");
  write_nodes(json, result.children);
  json.key("totalChildren").number(result.totalChildren);
  json.end_object();
}

std::string scan_request_to_json(const ScanRequest& request) {
  return written([&](JsonWriter& json) { write_request(json, request); });
}

std::string scan_info_to_json(const ScanInfo& info) {
  return written([&](JsonWriter& json) { write_scan(json, info); });
}

std::string node_info_to_json(const NodeInfo& node) {
  return written([&](JsonWriter& json) { write_node(json, node); });
}

std::string issue_info_to_json(const IssueInfo& issue) {
  return written([&](JsonWriter& json) { write_issue(json, issue); });
}

std::string scan_info_response(ScanInfo info) { return scan_info_to_json(info); }

// Fills its own buffer instead of using `written`, because browse_result_to_json makes its own
// writer from a string.
std::string browse_result_response(BrowseResult result) {
  std::string out;
  out.reserve(kReplyBufferStart);
  browse_result_to_json(result, out);
  return out;
}

// One writer covers the whole array, so the scans share a buffer instead of being joined from
// separate strings. No scans give an empty array.
std::string scan_list_response(const std::vector<ScanInfo>& scans) {
  return written([&](JsonWriter& json) {
    json.begin_array();
    for (const auto& scan : scans) write_scan(json, scan);
    json.end_array();
  });
}

// Same shape as the scan list: a bare array without an enclosing object or a count.
std::string issue_list_response(const std::vector<IssueInfo>& issues) {
  return written([&](JsonWriter& json) {
    json.begin_array();
    for (const auto& issue : issues) write_issue(json, issue);
    json.end_array();
  });
}

}  // namespace kestova
