/*
 * Applies scan events to the running ScanInfo and to the store, grouping the writes into batches.
 * Each event first updates the sink; node and issue events also write rows. apply_scan_event then
 * counts the event and commits once the batch is large or old enough. commit_pending_events does
 * the same without waiting for a further event. Once Finished has been seen, neither commits any
 * more.
 */
#include <type_traits>
#include <variant>

#include "kestova/common/clock.h"
#include "kestova/service/scan_job.h"
#include "kestova/store/database.h"

namespace kestova {

// The clock is called for last_commit and only then moved into its member. Members are initialised
// in the order of their declaration, so last_commit has to stay declared ahead of clock.
JobEventSink::JobEventSink(ScanInfo info, Connection job_connection, KeptScanStatements kept, JobClock job_clock)
    : scan_info(std::move(info)),
      connection(std::move(job_connection)),
      statements(std::move(kept)),
      last_commit(job_clock()),
      clock(std::move(job_clock)) {}

namespace {

Status apply_node(JobEventSink& sink, Node node) {
  const NodeInfo info = node_info_from_node(std::move(node));
  // Node 0 is the root, so its totals are those of the whole scan and replace the running figures
  // from progress events.
  if (info.id == 0) {
    sink.scan_info.logicalBytes = info.logicalBytes;
    sink.scan_info.allocatedBytes = info.allocatedBytes;
    sink.scan_info.files = info.files;
    sink.scan_info.directories = info.directories;
  }
  return save_node(sink.statements, sink.scan_info.id, info);
}

Status apply_issue(JobEventSink& sink, IssueEvent issue) {
  ++sink.scan_info.issueCount;  // raised before the write, as the page's count leads the stored rows
  return add_issue(sink.statements, sink.scan_info.id,
                   IssueInfo{std::move(issue.path), std::move(issue.kind), std::move(issue.message)});
}

// Changes memory only; the figures reach the store with the next save_scan. A report of 5
// directories is kept as 4, and a report of 0 stays 0 instead of dropping below it.
void apply_progress(ScanInfo& info, ProgressEvent progress) {
  info.entries = progress.entries;
  info.currentPath = std::move(progress.currentPath);
  info.files = progress.files;
  info.logicalBytes = format_byte_count(progress.logicalBytes);
  // Progress counts the root among its directories; the ScanInfo counts only those below it.
  info.directories = progress.directories == 0 ? 0 : progress.directories - 1;
}

// Sets the ending in memory without saving it. From here on finished_seen keeps this code from
// committing.
void apply_finished(JobEventSink& sink, const FinishedEvent& finished) {
  sink.finished_seen = true;
  sink.scan_info.status = finished.cancelled ? "cancelled" : "completed";
  sink.scan_info.finishedAt = rfc3339_utc_now();
  sink.scan_info.currentPath.clear();
}

Status apply_event(JobEventSink& sink, ScanEvent event) {
  return std::visit(
      [&sink](auto&& applied) -> Status {
        using Event = std::decay_t<decltype(applied)>;
        if constexpr (std::is_same_v<Event, NodeEvent>) {
          return apply_node(sink, std::move(applied.node));
        } else if constexpr (std::is_same_v<Event, IssueEvent>) {
          return apply_issue(sink, std::move(applied));
        } else if constexpr (std::is_same_v<Event, ProgressEvent>) {
          apply_progress(sink.scan_info, std::move(applied));
          return {};
        } else {
          // The last branch takes whatever type is left, now FinishedEvent; a type added to
          // ScanEvent needs a branch of its own above.
          apply_finished(sink, applied);
          return {};
        }
      },
      std::move(event));
}

bool commit_due(const JobEventSink& sink) {
  // The count includes the event just applied, so a batch may reach kMaxPendingEvents and is
  // committed by the one after.
  if (sink.pending_events > kMaxPendingEvents) return true;
  const MonotonicClock::time_point now = sink.clock();
  // The clock is only read when an event arrives; a reading before the last commit counts as no time.
  return now >= sink.last_commit && now - sink.last_commit >= kCommitInterval;
}

Status commit_batch(JobEventSink& sink) {
  // Saved ahead of the commit so that the scan's own row and the node and issue rows it sums up
  // become visible together.
  Status saved = save_scan(sink.connection, sink.scan_info);
  if (!saved) return saved;
  Status committed = execute_batch(sink.connection, kCommitBeginImmediate);
  if (!committed) return committed;
  // Reset only after success: when a step above fails, the events still count as pending.
  sink.pending_events = 0;
  sink.last_commit = sink.clock();
  return {};
}

}  // namespace

Status commit_pending_events(JobEventSink& sink) {
  // With nothing pending there is no reason to commit, so calling this repeatedly while idle is
  // cheap.
  if (sink.finished_seen || sink.pending_events == 0) return {};
  return commit_batch(sink);
}

Status apply_scan_event(JobEventSink& sink, ScanEvent event) {
  Status applied = apply_event(sink, std::move(event));
  // A failed event is not counted and ends the call before a commit is considered.
  if (!applied) return applied;
  ++sink.pending_events;
  // After Finished the final commit belongs to run_scan.
  if (sink.finished_seen) return {};
  if (!commit_due(sink)) return {};
  return commit_batch(sink);
}

}  // namespace kestova
