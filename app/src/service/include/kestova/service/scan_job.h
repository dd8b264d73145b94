// The scan job: one scan from its first event to its final commit, on the scan's worker thread. It opens
// its own connection and write transaction, feeds the road's events (the local walk, or the remote session)
// into the event sink, applies the end rules, rebuilds the totals of a scan that did not complete, saves the
// final ScanInfo and commits.
//
// The sink commits in batches: at the first event once 500 ms have passed since the last commit, or when
// more than 65,535 events are pending, it saves the ScanInfo and runs "COMMIT; BEGIN IMMEDIATE;". Other
// connections therefore see the scan as of its last batch commit, never more than about a second old while
// events arrive. The interval, not a small count, sets the batches: every commit writes each index page its
// rows touched again, and the children of one large folder touch a page of their own each, so a commit
// costs about the same whether it carries a few hundred rows or tens of thousands. The count only bounds
// what one transaction holds in the page cache and the journal.
//
// Call order: run_scan only, from scan_worker; apply_scan_event only through the sink run_scan hands out.
// Threading: the sink, its connection and its state stay on the worker thread; the cancel flag is the only
// thing shared with the road's threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "kestova/common/clock.h"
#include "kestova/common/result.h"
#include "kestova/scanner/cancel_flag.h"
#include "kestova/scanner/scan_event.h"
#include "kestova/service/app_state.h"
#include "kestova/store/kept_statements.h"
#include "kestova/store/records.h"
#include "kestova/store/sqlite.h"

namespace kestova {

inline constexpr std::string_view kConnectionEndedEarly =
    "The connection ended before the scan completed. Partial results have been kept.";

inline constexpr std::uint64_t kMaxPendingEvents = 65535;
inline constexpr auto kCommitInterval = std::chrono::milliseconds(500);

// What a road calls, on the sink's thread, when no event has come for a while: it commits the events still
// pending, so that a walk held up in one listing does not hide from the page what it found before.
using IdleCommit = std::function<Status()>;

// A producer of one scan's events: given the request, the trusted-host file path, the flag, the sink and
// the idle commit, it returns success or an error text (the sink's own error unchanged).
using ScanRoad = std::function<Status(const ScanRequest& request, const std::string& known_hosts_path,
                                      const CancelFlag& cancel_flag, const ScanEventSink& sink,
                                      const IdleCommit& idle)>;

// The program's roads: the local walk for every kind but "ssh", the remote session for "ssh". The walk
// runs on a thread of its own and the session reads on its own threads; both apply their events through
// `sink` on the calling thread. The walk also calls `idle` while it waits for events.
Status run_scan_road(const ScanRequest& request, const std::string& known_hosts_path, const CancelFlag& cancel_flag,
                     const ScanEventSink& sink, const IdleCommit& idle);

using JobClock = std::function<MonotonicClock::time_point()>;

// What a test may replace in a scan's life; the defaults are the program's own.
struct ScanJobSeams {
  ScanRoad road = run_scan_road;
  JobClock clock = [] { return MonotonicClock::now(); };
  // Starts the scan's worker thread and lets it go; may throw std::system_error as std::thread does.
  std::function<void(std::function<void()>)> start_thread;
};

// The state of the sink during one scan. The kept statements are declared after the connection so that
// they are finalised before it closes.
struct JobEventSink {
  JobEventSink(ScanInfo info, Connection job_connection, KeptScanStatements kept, JobClock job_clock);

  ScanInfo scan_info;
  Connection connection;
  KeptScanStatements statements;
  bool finished_seen = false;
  std::uint64_t pending_events = 0;
  MonotonicClock::time_point last_commit;
  JobClock clock;
};

// Applies one event (node and issue writes, ScanInfo changes) and commits when a batch is due.
Status apply_scan_event(JobEventSink& sink, ScanEvent event);
// Commits the events applied since the last commit, if any, unless the Finished event has come.
Status commit_pending_events(JobEventSink& sink);

// The whole job. An error return leaves the transaction uncommitted, and closing the connection rolls back
// everything since the last batch commit.
Status run_scan(const AppState& state, ScanInfo scan_info, const CancelFlag& cancel_flag,
                const ScanJobSeams& seams = {});

}  // namespace kestova
