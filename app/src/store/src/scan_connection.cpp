/*
 * Gives a connection the page cache and write-ahead log settings used for a scan, then empties
 * that log once the scan is over.
 */
#include "kestova/store/scan_connection.h"

#include <string>

#include <sqlite3.h>

#include "kestova/store/database.h"

namespace kestova {
Status tune_scan_connection(Connection& connection) {
  // SQLite reads a negative cache_size as kibibytes instead of pages, hence the minus sign before
  // the number.
  const std::string pragmas = "PRAGMA cache_size=-" + std::to_string(kScanCacheKibibytes) +
                              "; PRAGMA wal_autocheckpoint=" + std::to_string(kScanCheckpointPages) + ";";
  return execute_batch(connection, pragmas);
}

// Best effort, as all results are dropped. The truncating checkpoint may have to wait for other
// connections, so it runs under its own busy timeout, and kBusyTimeoutMillis is put back for later
// statements.
void checkpoint_after_scan(Connection& connection) {
  sqlite3* handle = connection.handle();
  (void)sqlite3_busy_timeout(handle, static_cast<int>(kScanCheckpointWait.count()));
  (void)sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  (void)sqlite3_busy_timeout(handle, kBusyTimeoutMillis);
}

}  // namespace kestova
