#include <optional>
#include <string>

#include "kestova/common/clock.h"
#include "kestova/service/coordinator.h"
#include "kestova/store/database.h"

namespace kestova {
namespace {

// Marks the last committed copy of the scan as failed, on a connection of its own. Any failure ends
// this silently: start-up closes a scan left "scanning".
void record_failure(const std::string& db_path, const std::string& scan_id, const std::string& text) {
  Result<Connection> connection = open_store(db_path);
  if (!connection) return;
  Result<ScanInfo> info = load_scan(*connection, scan_id);
  if (!info) return;
  info->status = "failed";
  info->finishedAt = rfc3339_utc_now();
  info->error = text;
  (void)save_scan(*connection, *info);
}

void unregister(const AppState& state, const std::string& scan_id) {
  Result<RunningScansLock> lock = state->running_scans.lock();
  if (lock) lock->map().erase(scan_id);
}

}  // namespace

void scan_worker(ScanJob job, const ScanJobSeams& seams) {
  try {
    const std::string scan_id = job.scan_info.id;
    std::optional<std::string> failure;
    try {
      Status outcome = run_scan(job.state, std::move(job.scan_info), job.cancel_flag, seams);
      if (!outcome) failure = outcome.error();
    } catch (...) {
      // The job's connection has closed while this unwound, rolling back what it had not committed.
      failure = std::string(kScannerStoppedUnexpectedly);
    }
    try {
      if (failure) record_failure(job.state->db_path, scan_id, *failure);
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
