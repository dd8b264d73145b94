#include <optional>
#include <string>

#include "kestova/common/clock.h"
#include "kestova/service/coordinator.h"
#include "kestova/store/database.h"

namespace kestova {
namespace {

// The last committed copy of the scan, or, when the store cannot give it, the copy the scan began with.
ScanInfo last_known_copy(Result<Connection>& connection, const ScanInfo& first) {
  if (!connection) return clone_scan_info(first);
  Result<ScanInfo> stored = load_scan(*connection, first.id);
  return stored ? std::move(*stored) : clone_scan_info(first);
}

// Marks the last committed copy of the scan as failed, on a connection of its own. When the store will not
// take it (a full disk), the ending is kept in memory for the commands instead, so that the scan still
// ends for the page; the next start-up repairs the stored copy.
void record_failure(const AppState& state, const ScanInfo& first, const std::string& text) {
  Result<Connection> connection = open_store(state->db_path);
  ScanInfo info = last_known_copy(connection, first);
  info.status = "failed";
  info.finishedAt = rfc3339_utc_now();
  info.error = text;
  if (connection && save_scan(*connection, info)) return;
  state->unsaved_endings.remember(info);
}

void unregister(const AppState& state, const std::string& scan_id) {
  Result<RunningScansLock> lock = state->running_scans.lock();
  if (lock) lock->map().erase(scan_id);
}

}  // namespace

void scan_worker(ScanJob job, const ScanJobSeams& seams) {
  try {
    const ScanInfo first = clone_scan_info(job.scan_info);
    const std::string& scan_id = first.id;
    std::optional<std::string> failure;
    try {
      Status outcome = run_scan(job.state, std::move(job.scan_info), job.cancel_flag, seams);
      if (!outcome) failure = outcome.error();
    } catch (...) {
      // The job's connection has closed while this unwound, rolling back what it had not committed.
      failure = std::string(kScannerStoppedUnexpectedly);
    }
    try {
      if (failure) record_failure(job.state, first, *failure);
    } catch (...) {
      // Recording is best effort, like its failures above; the scan must still be unregistered.
    }
    // The final record is written (or could not be): from here a start-up may repair a scan left "scanning".
    if (job.scan_lock) job.scan_lock->remove_and_release();
    unregister(job.state, scan_id);
  } catch (...) {
    // Nothing may end the process from a worker thread.
  }
}

}  // namespace kestova
