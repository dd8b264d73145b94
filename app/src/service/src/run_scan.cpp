#include "kestova/common/clock.h"
#include "kestova/service/scan_job.h"
#include "kestova/store/database.h"
#include "kestova/store/rebuild.h"

namespace kestova {
namespace {

// Decides the final status from how the road ended and from the flag, read once the road has returned.
void apply_end_rules(ScanInfo& info, const Status& road, bool finished_seen, bool cancelled) {
  if (road && finished_seen) return;  // the Finished event already set status and finishedAt
  info.finishedAt = rfc3339_utc_now();
  if (cancelled) {
    info.status = "cancelled";
    info.error.reset();
    return;
  }
  info.status = "failed";
  info.error = road ? std::string(kConnectionEndedEarly) : road.error();
}

// Totals and the entry count of a scan that did not complete, from what is stored.
Status repair_totals(Connection& connection, ScanInfo& info) {
  Result<NodeInfo> root = rebuild_directory_totals(connection, info.id);
  if (!root) return std::move(root).take_error();
  info.logicalBytes = root->logicalBytes;
  info.allocatedBytes = root->allocatedBytes;
  info.files = root->files;
  info.directories = root->directories;
  Result<std::uint64_t> entries = query_count(connection, kCountScanNodesSql, info.id);
  if (!entries) return std::move(entries).take_error();
  info.entries = *entries;
  return {};
}

// The end of the job: totals of a scan that did not complete, the final ScanInfo, the last commit. A
// transaction that the engine rolled back on a failed write is opened again first, so that the final
// record still goes in over what the last batch commit kept.
Status write_final_record(JobEventSink& sink) {
  if (!in_transaction(sink.connection)) {
    Status begun = execute_batch(sink.connection, kBeginImmediate);
    if (!begun) return begun;
  }
  if (sink.scan_info.status != "completed") {
    Status repaired = repair_totals(sink.connection, sink.scan_info);
    if (!repaired) return repaired;
  }
  Status saved = save_scan(sink.connection, sink.scan_info);
  if (!saved) return saved;
  return execute_batch(sink.connection, kCommit);
}

}  // namespace

Status run_scan(const AppState& state, ScanInfo scan_info, const CancelFlag& cancel_flag,
                const ScanJobSeams& seams) {
  Result<Connection> connection = open_store(state->db_path);
  if (!connection) return std::move(connection).take_error();
  Status begun = execute_batch(*connection, kBeginImmediate);
  if (!begun) return begun;
  Result<KeptScanStatements> kept = keep_scan_statements(*connection);
  if (!kept) return std::move(kept).take_error();
  JobEventSink sink(std::move(scan_info), std::move(*connection), std::move(*kept), seams.clock);

  Result<NodeInfo> root = load_node(sink.connection, sink.scan_info.id, 0);
  if (!root) return std::move(root).take_error();

  const ScanRequest request = clone_scan_request(sink.scan_info.source);
  const ScanEventSink events = [&sink](ScanEvent event) { return apply_scan_event(sink, std::move(event)); };
  const Status road = seams.road(request, state->known_hosts_path, cancel_flag, events);

  apply_end_rules(sink.scan_info, road, sink.finished_seen, cancel_flag.is_set());
  Status ended = write_final_record(sink);
  // A failed road is the cause; what failed after it (a full disk refusing the final record too) follows
  // from it and would only hide it.
  if (!ended && !road) return road;
  return ended;
}

}  // namespace kestova
