#include <optional>
#include <string>

#include "kestova/service/coordinator.h"
#include "kestova/store/database.h"
#include "kestova/store/scan_ending.h"

namespace kestova {
namespace {

// The last committed copy of the scan, or, when the store cannot give it, the copy the scan began with.
ScanInfo last_known_copy(Connection* connection, const ScanInfo& first) {
  if (connection == nullptr) return clone_scan_info(first);
  Result<ScanInfo> stored = load_scan(*connection, first.id);
  return stored ? std::move(*stored) : clone_scan_info(first);
}

ScanInfo failed_copy(ScanInfo info, const std::string& text) {
  mark_failed(info, text);
  return info;
}

// The cause alone beside the last committed copy, which stays "scanning": the start-up repair that closes
// the scan later keeps this error. One row, so it may still fit where the rebuild did not.
void keep_cause_for_repair(Connection& connection, const ScanInfo& first, const std::string& text) {
  ScanInfo pending = last_known_copy(&connection, first);
  pending.error = text;
  (void)save_scan(connection, pending);
}

// Ends the last committed copy of the scan as failed, with its totals rebuilt, on a connection of its own.
// A rebuild that can never go in (stored totals it cannot read) leaves the last committed totals. When the
// store will not take the ending now (a full disk), it is kept in memory for the commands instead, so that
// the scan still ends for the page, and the next start that can write repairs the stored copy.
void record_failure(const AppState& state, const ScanInfo& first, const std::string& text) {
  Result<Connection> connection = open_store(state->db_path);
  Connection* open = connection ? &*connection : nullptr;
  const ScanInfo ended = failed_copy(last_known_copy(open, first), text);
  if (open != nullptr) {
    ScanInfo rebuilt = clone_scan_info(ended);
    if (save_scan_ending(*open, rebuilt)) return;
    const bool lasting = last_failure_kind(*open) == FailureKind::lasting;
    if (in_transaction(*open)) (void)execute_batch(*open, kRollback);
    if (lasting && save_scan(*open, ended)) return;
    if (!lasting) keep_cause_for_repair(*open, first, text);
  }
  state->unsaved_endings.remember(ended);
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
    if (job.running_lock) *job.running_lock = FileLock();  // for every copy of the job
    unregister(job.state, scan_id);
  } catch (...) {
    // Nothing may end the process from a worker thread.
  }
}

}  // namespace kestova
