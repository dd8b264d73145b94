#include "kestova/common/clock.h"
#include "kestova/store/database.h"
#include "kestova/store/rebuild.h"
#include "kestova/store/scan_lock.h"

namespace kestova {

namespace {

// Closes one interrupted scan inside its own write transaction. The status is read again inside it: the
// list was read before, and another process may have ended or repaired the scan since. A failure leaves
// the transaction open; closing the connection discards it.
Status repair_scan(Connection& connection, const std::string& scan_id) {
  if (auto begun = execute_batch(connection, kBeginImmediate); !begun) return begun;
  auto current = load_scan(connection, scan_id);
  if (!current) return std::move(current).take_error();
  ScanInfo scan = std::move(*current);
  if (scan.status != "scanning") return execute_batch(connection, kCommit);
  auto root_stored = root_node_stored(connection, scan.id);
  if (!root_stored) return std::move(root_stored).take_error();
  if (*root_stored) {
    auto root = rebuild_directory_totals(connection, scan.id);
    if (!root) return std::move(root).take_error();
    scan.logicalBytes = root->logicalBytes;
    scan.allocatedBytes = root->allocatedBytes;
    scan.files = root->files;
    scan.directories = root->directories;
    auto entries = query_count(connection, kCountScanNodesSql, scan.id);
    if (!entries) return std::move(entries).take_error();
    scan.entries = *entries;
  }
  scan.status = "failed";
  scan.finishedAt = rfc3339_utc_now();
  scan.error = std::string(kInterruptedScanMessage);
  if (auto saved = save_scan(connection, scan); !saved) return saved;
  return execute_batch(connection, kCommit);
}

}  // namespace

Status repair_interrupted_scans(Connection& connection, const std::string& db_path) {
  auto scans = load_recent_scans(connection);
  if (!scans) return std::move(scans).take_error();
  for (const auto& scan : *scans) {
    if (scan.status != "scanning") continue;
    // Held while the repair runs, so the scan cannot be started again under it; a lock that cannot be
    // taken (or read) belongs to a scan that a live process may still be running: leave that one alone.
    auto lock = try_lock_stored_scan(db_path, scan.id);
    if (!lock || lock->attempt() == FileLock::Attempt::held_elsewhere) continue;
    if (auto repaired = repair_scan(connection, scan.id); !repaired) return repaired;
    if (lock->taken()) lock->remove_and_release();
  }
  return {};
}

}  // namespace kestova
