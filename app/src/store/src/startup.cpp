#include "kestova/store/startup.h"

#include "kestova/platform/environment.h"
#include "kestova/platform/file_ops.h"
#include "kestova/platform/fs.h"
#include "kestova/platform/private_folder.h"
#include "kestova/platform/user_folders.h"
#include "kestova/store/database.h"
#include "kestova/store/repair.h"

namespace kestova {

namespace {

// The data folder is private to its user: scans.db lists every scanned path.
constexpr unsigned kDataFolderMode = 0700;

// `folder` joined with `name`; an empty folder means the working directory.
std::string join_path(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path.append(name);
  return path;
}

std::string cannot_open(const std::string& db_path, const std::string& why) {
  return "The database file " + db_path + " cannot be opened: " + why;
}

std::string shown_folder(const std::string& folder) { return folder.empty() ? std::string(".") : folder; }

// The store's own files are private and regular: SQLite gives the -wal and -shm files the mode of the
// database file, and an older data folder may hold files that others can read. known_hosts is only
// checked: a FIFO in its place would hang the first command that reads it.
Status check_store_files(const StorePaths& paths) {
  if (auto created = create_private_file(paths.db_path, "database file"); !created) return created;
  for (const char* companion : {"-wal", "-shm"}) {
    if (auto tightened = tighten_private_file(paths.db_path + companion, "database file"); !tightened) {
      return tightened;
    }
  }
  return check_regular_file_if_present(paths.known_hosts_path, "trusted-host file");
}

// The scan list reads: the schema and the scans table are there.
Status check_scan_list(Connection& connection) {
  auto rows = load_recent_scan_list(connection);
  if (!rows) return std::move(rows).take_error();
  return {};
}

// Whether the failed open left a -wal file that holds nothing: no commit can then be in it alone.
bool wal_left_empty(const std::string& db_path) {
  const std::string wal = db_path + "-wal";
  if (!path_exists(wal)) return true;
  auto metadata = read_entry_metadata(wal);
  return metadata && metadata->length == 0;
}

// Opens the store as it stands after a read-write open failed on a full disk. Only a store whose WAL
// journal was gone before qualifies: a -wal file may hold commits that the file alone does not show. The
// two companions that the failed open created are removed again, so a full disk keeps no trace of the
// attempt; no other connection had them open, since none can start on a disk this full either.
Result<Connection> open_full_disk_store(const std::string& db_path) {
  if (!wal_left_empty(db_path)) return make_error("the journal holds writes");
  for (const char* companion : {"-wal", "-shm"}) (void)remove_file(db_path + companion);
  auto connection = open_store(db_path, StoreAccess::read_only);
  if (!connection) return connection;
  if (auto listed = check_scan_list(*connection); !listed) return std::move(listed).take_error();
  return connection;
}

// Opens the store, applies the schema and repairs, or opens it read-only when the disk is full.
Status open_and_repair(StorePaths& paths) {
  const bool companions_were_there = path_exists(paths.db_path + "-wal") || path_exists(paths.db_path + "-shm");
  auto connection = open_store(paths.db_path);
  if (!connection) return make_error(cannot_open(paths.db_path, connection.error()));
  if (auto schema = apply_schema(*connection); !schema) {
    const bool full = last_failure_kind(*connection) == FailureKind::disk_full;
    connection->close();
    if (!full || companions_were_there) return make_error(cannot_open(paths.db_path, schema.error()));
    if (auto read_only = open_full_disk_store(paths.db_path); !read_only) {
      return make_error(cannot_open(paths.db_path, schema.error()));
    }
    paths.access = StoreAccess::read_only;
    return {};
  }
  if (auto repaired = repair_interrupted_scans(*connection, paths.db_path, {}, &paths.repair_notes); !repaired) {
    return make_error(cannot_open(paths.db_path, repaired.error()));
  }
  return {};
}

}  // namespace

Result<std::string> choose_data_directory() {
  auto configured = environment_variable("KESTOVA_DATA_DIR");
  // Looked up even when the variable is set, so a broken environment always shows at start-up.
  auto user_folder = user_data_folder();
  if (!user_folder) return user_folder;
  if (configured) return std::move(*configured);
  return join_path(*user_folder, kApplicationIdentifier);
}

Result<StorePaths> prepare_store() {
  auto data_directory = choose_data_directory();
  if (!data_directory) return std::move(data_directory).take_error();
  StorePaths paths;
  paths.db_path = join_path(*data_directory, "scans.db");
  paths.known_hosts_path = join_path(*data_directory, "known_hosts");
  if (auto created = make_directories(*data_directory, kDataFolderMode); !created) {
    return make_error("The data folder " + shown_folder(*data_directory) + " cannot be created: " + created.error());
  }
  if (auto checked = check_private_folder(*data_directory, "data folder"); !checked) return std::move(checked).take_error();
  if (auto files = check_store_files(paths); !files) return std::move(files).take_error();
  if (auto opened = open_and_repair(paths); !opened) return std::move(opened).take_error();
  return paths;
}

}  // namespace kestova
