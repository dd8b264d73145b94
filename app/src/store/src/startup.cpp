#include "kestova/store/startup.h"

#include "kestova/platform/environment.h"
#include "kestova/platform/file_ops.h"
#include "kestova/platform/private_folder.h"
#include "kestova/platform/user_folders.h"
#include "kestova/store/database.h"
#include "kestova/store/rebuild.h"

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
  StorePaths paths{join_path(*data_directory, "scans.db"), join_path(*data_directory, "known_hosts")};
  if (auto created = make_directories(*data_directory, kDataFolderMode); !created) {
    return std::move(created).take_error();
  }
  if (auto checked = check_private_folder(*data_directory, "data folder"); !checked) return std::move(checked).take_error();
  // SQLite gives the -wal and -shm files the mode of the database file.
  if (auto created = create_private_file(paths.db_path); !created) return std::move(created).take_error();
  auto connection = open_store(paths.db_path);
  if (!connection) return std::move(connection).take_error();
  if (auto schema = apply_schema(*connection); !schema) return std::move(schema).take_error();
  if (auto repaired = repair_interrupted_scans(*connection, paths.db_path); !repaired) return std::move(repaired).take_error();
  return paths;
}

}  // namespace kestova
