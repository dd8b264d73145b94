#include "kestova/common/clock.h"
#include "kestova/store/database.h"
#include "kestova/store/rebuild.h"

namespace kestova {

namespace {

// Closes one interrupted scan inside its own write transaction. A failure leaves the transaction open;
// closing the connection discards it.
Status repair_scan(Connection& connection, ScanInfo scan) {
  if (auto begun = execute_batch(connection, kBeginImmediate); !begun) return begun;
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

Status repair_interrupted_scans(Connection& connection) {
  auto scans = load_recent_scans(connection);
  if (!scans) return std::move(scans).take_error();
  for (auto& scan : *scans) {
    if (scan.status != "scanning") continue;
    if (auto repaired = repair_scan(connection, std::move(scan)); !repaired) return repaired;
  }
  return {};
}

}  // namespace kestova
