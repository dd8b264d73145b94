#include "kestova/store/scan_lock.h"

namespace kestova {

namespace {

bool is_lock_name_safe(std::string_view scan_id) {
  if (scan_id.empty() || scan_id.size() > 64) return false;
  for (char c : scan_id) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    if (!hex && c != '-') return false;
  }
  return true;
}

std::string folder_of(const std::string& db_path) {
  const auto slash = db_path.rfind('/');
  return slash == std::string::npos ? std::string() : db_path.substr(0, slash + 1);
}

}  // namespace

std::optional<std::string> scan_lock_path(const std::string& db_path, std::string_view scan_id) {
  if (!is_lock_name_safe(scan_id)) return std::nullopt;
  return folder_of(db_path) + "scan-" + std::string(scan_id) + ".lock";
}

Result<FileLock> lock_new_scan(const std::string& db_path, std::string_view scan_id) {
  auto path = scan_lock_path(db_path, scan_id);
  if (!path) return make_error("A scan lock needs an id of hex digits: " + std::string(scan_id));
  auto lock = FileLock::try_lock(*path, true);
  if (!lock) return lock;
  if (!lock->taken()) return make_error("The scan lock " + *path + " is held by another process.");
  return lock;
}

Result<FileLock> try_lock_stored_scan(const std::string& db_path, std::string_view scan_id) {
  auto path = scan_lock_path(db_path, scan_id);
  if (!path) return FileLock();
  return FileLock::try_lock(*path, false);
}

}  // namespace kestova
