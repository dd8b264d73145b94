/*
 * Records how a scan ended: mark_failed changes only the ScanInfo in memory, and save_scan_ending
 * stores it.
 */
#include "kestova/store/scan_ending.h"

#include "kestova/common/clock.h"
#include "kestova/store/database.h"
#include "kestova/store/rebuild.h"

namespace kestova {

void mark_failed(ScanInfo& scan, std::string error) {
  scan.status = "failed";
  scan.finishedAt = rfc3339_utc_now();
  scan.error = std::move(error);
}

Status save_scan_ending(Connection& connection, ScanInfo& scan) {
  // A transaction that is already open is joined, so rows still pending in it commit together with
  // the ending.
  if (!in_transaction(connection)) {
    if (auto begun = execute_batch(connection, kBeginImmediate); !begun) return begun;
  }
  // Totals are rebuilt inside the same transaction and before the save, for every status but
  // "completed".
  if (scan.status != "completed") {
    if (auto rebuilt = rebuild_scan_totals(connection, scan); !rebuilt) return rebuilt;
  }
  if (auto saved = save_scan(connection, scan); !saved) return saved;
  return execute_batch(connection, kCommit);
}

}  // namespace kestova
