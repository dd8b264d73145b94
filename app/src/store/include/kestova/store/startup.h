// The store's share of start-up: choose and create the data directory, open scans.db, apply the schema and
// repair interrupted scans. The service's set-up hook calls it once, then builds its AppState from the paths.
//
// Threading: the main thread, once, before any command uses the store.
#pragma once

#include <string>
#include <string_view>

#include "kestova/common/result.h"
#include "kestova/store/database.h"
#include "kestova/store/repair.h"

namespace kestova {

inline constexpr std::string_view kApplicationIdentifier = "com.tolvane.kestova";

struct StorePaths {
  std::string db_path;           // DATA_DIR/scans.db
  std::string known_hosts_path;  // DATA_DIR/known_hosts (only the path; the file is not touched)
  // read_only: the disk was too full to open the store otherwise; nothing was repaired or written.
  StoreAccess access = StoreAccess::read_write;
  RepairNotes repair_notes;      // what start-up left for a later start
};

// The data directory: KESTOVA_DATA_DIR as given when it is set (even empty), otherwise the per-user data
// folder joined with the application identifier. The per-user folder is looked up in either case, and a
// failed look-up is the error.
Result<std::string> choose_data_directory();

// Chooses and creates the data directory (mode 0700 for folders it creates), opens the database, applies
// the schema, repairs interrupted scans and closes the connection. Returns the two paths. On a disk too full
// for the WAL journal's companion files, a store without a -wal file opens read-only instead, as it stands:
// the schema is not applied and nothing is repaired, and the next start with room is an ordinary one.
Result<StorePaths> prepare_store();

}  // namespace kestova
