#include "src/scan_answers.h"

#include "kestova/store/database.h"
#include "kestova/store/repair.h"
#include "kestova/store/scan_lock.h"
#include "src/dead_scans.h"

namespace kestova {

namespace {

// This process's own scans are known from its coordinator, never from a look at their locks. A coordinator
// that cannot be asked tells nothing, and the scan is answered as stored.
bool runs_here(const AppState& state, const std::string& scan_id) {
  Result<RunningScansLock> lock = state->running_scans.lock();
  return !lock || lock->map().count(scan_id) != 0;
}

}  // namespace

ScanInfo answered_scan(const AppState& state, Connection& connection, ScanInfo stored) {
  if (stored.status != "scanning") return stored;
  if (auto ending = state->unsaved_endings.find(stored.id)) return std::move(*ending);
  if (runs_here(state, stored.id) || scan_run_by_live_process(state->db_path, stored.id)) return stored;
  // The scan may have ended between the read and the look at its lock: a final record goes in, or an
  // ending is kept, before the lock is let go.
  Result<ScanInfo> again = load_scan(connection, stored.id);
  if (!again) return stored;
  if (again->status != "scanning") return std::move(*again);
  mark_dead_scan(*state, *again);
  return state->unsaved_endings.keep_first(*again);
}

}  // namespace kestova
