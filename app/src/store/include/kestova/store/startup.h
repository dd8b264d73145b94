// The store's share of start-up: choose and create the data directory, open scans.db, apply the schema and
// repair interrupted scans. The service's set-up hook calls it once, then builds its AppState from the paths.
//
// Threading: the main thread, once, before any command uses the store.
#pragma once

#include <string>
#include <string_view>

#include "kestova/common/result.h"

namespace kestova {

inline constexpr std::string_view kApplicationIdentifier = "com.tolvane.kestova";

struct StorePaths {
  std::string db_path;           // DATA_DIR/scans.db
  std::string known_hosts_path;  // DATA_DIR/known_hosts (only the path; the file is not touched)
};

// The data directory: KESTOVA_DATA_DIR as given when it is set (even empty), otherwise the per-user data
// folder joined with the application identifier. The per-user folder is looked up in either case, and a
// failed look-up is the error.
Result<std::string> choose_data_directory();

// Chooses and creates the data directory (mode 0700 for folders it creates), opens the database, applies
// the schema, repairs interrupted scans and closes the connection. Returns the two paths.
Result<StorePaths> prepare_store();

}  // namespace kestova
