#include "kestova/common/clock.h"
#include "kestova/service/scan_job.h"
#include "kestova/store/database.h"
#include "kestova/platform/space_reserve.h"
#include "kestova/store/scan_connection.h"
#include "kestova/store/scan_ending.h"
#include "kestova/store/scan_lock.h"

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

// Room for the job's last records on a disk that its scan fills: the rebuild rewrites only the folders whose
// totals changed (those still open) and the record, a few pages of the journal, with slack for the engine.
constexpr std::uint64_t kReserveBytes = 128 * 1024;

SpaceReserve claim_reserve(const AppState& state, const std::string& scan_id) {
  auto path = scan_reserve_path(state->db_path, scan_id);
  return path ? SpaceReserve::claim(*path, kReserveBytes) : SpaceReserve();
}

}  // namespace

Status run_scan(const AppState& state, ScanInfo scan_info, const CancelFlag& cancel_flag,
                const ScanJobSeams& seams) {
  Result<Connection> connection = open_store(state->db_path);
  if (!connection) return std::move(connection).take_error();
  if (Status tuned = tune_scan_connection(*connection); !tuned) return tuned;
  SpaceReserve reserve = claim_reserve(state, scan_info.id);
  Status begun = execute_batch(*connection, kBeginImmediate);
  if (!begun) return begun;
  Result<KeptScanStatements> kept = keep_scan_statements(*connection);
  if (!kept) return std::move(kept).take_error();
  JobEventSink sink(std::move(scan_info), std::move(*connection), std::move(*kept), seams.clock);

  Result<NodeInfo> root = load_node(sink.connection, sink.scan_info.id, 0);
  if (!root) return std::move(root).take_error();

  const ScanRequest request = clone_scan_request(sink.scan_info.source);
  const ScanEventSink events = [&sink](ScanEvent event) { return apply_scan_event(sink, std::move(event)); };
  const IdleCommit idle = [&sink] { return commit_pending_events(sink); };
  const Status road = seams.road(request, state->known_hosts_path, cancel_flag, events, idle);

  // The batch that met a full disk is given up, so that the ending needs room for the rebuild and the
  // record alone: the stored nodes are those of the last batch commit.
  if (last_failure_kind(sink.connection) == FailureKind::disk_full && in_transaction(sink.connection)) {
    (void)execute_batch(sink.connection, kRollback);
  }
  // The issues of a batch given up (here or by the engine) are gone with it; the count follows the rows kept.
  if (!in_transaction(sink.connection)) {
    if (auto kept_issues = query_count(sink.connection, kCountScanIssuesSql, sink.scan_info.id)) {
      sink.scan_info.issueCount = *kept_issues;
    }
  }
  apply_end_rules(sink.scan_info, road, sink.finished_seen, cancel_flag.is_set());
  // Whatever filled the disk, the final record and its rebuilt totals now have the reserve's room. A
  // transaction that was rolled back is opened again, so that they still go in over what the last batch
  // commit kept.
  reserve.give_back();
  Status ended = save_scan_ending(sink.connection, sink.scan_info);
  if (ended) checkpoint_after_scan(sink.connection);
  // A failed road is the cause; what failed after it (a full disk refusing the final record too) follows
  // from it and would only hide it.
  if (!ended && !road) return road;
  return ended;
}

}  // namespace kestova
