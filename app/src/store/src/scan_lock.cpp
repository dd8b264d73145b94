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

std::optional<std::string> scan_file_path(const std::string& db_path, std::string_view scan_id,
                                          std::string_view suffix) {
  if (!is_lock_name_safe(scan_id)) return std::nullopt;
  return folder_of(db_path) + "scan-" + std::string(scan_id) + std::string(suffix);
}

}  // namespace

std::optional<std::string> scan_lock_path(const std::string& db_path, std::string_view scan_id) {
  return scan_file_path(db_path, scan_id, ".lock");
}

std::optional<std::string> scan_reserve_path(const std::string& db_path, std::string_view scan_id) {
  return scan_file_path(db_path, scan_id, ".reserve");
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
  return FileLock::try_lock_replacing_odd(*path);
}

namespace {

FileLock::Holding scan_lock_holding(const std::string& db_path, std::string_view scan_id) {
  auto path = scan_lock_path(db_path, scan_id);
  return path ? FileLock::holding(*path) : FileLock::Holding::none;
}

}  // namespace

bool scan_run_by_live_process(const std::string& db_path, std::string_view scan_id) {
  return scan_lock_holding(db_path, scan_id) != FileLock::Holding::none;
}

bool any_scan_run_by_live_process(const std::vector<ScanInfo>& scans, const std::string& db_path) {
  for (const ScanInfo& scan : scans) {
    if (scan.status == "scanning" && scan_lock_holding(db_path, scan.id) == FileLock::Holding::live) return true;
  }
  return false;
}

}  // namespace kestova
