/*
 * Tells across processes which scans are running, by lock files in the database's folder. A scan
 * has a lock file and may have a reserve file, both named after its id, while starts.lock and
 * running.lock belong to the store as a whole. The same id check guards the paths built here and
 * filters the names found when the folder is searched for leftovers. Where a scan's own lock does
 * not settle whether it runs, scan_run_by_live_process asks the running lock.
 */
#include "kestova/store/scan_lock.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "kestova/platform/space_reserve.h"

namespace kestova {

namespace {

constexpr std::string_view kScanFilePrefix = "scan-";
constexpr std::string_view kLockSuffix = ".lock";
constexpr std::string_view kReserveSuffix = ".reserve";
// Bounds the folder search: entries past this count are not looked at, so a leftover among them
// goes unnoticed.
constexpr int kMostFolderEntries = 100000;

// Accepts 1 to 64 lower-case hex digits and hyphens, so a1-0f passes and A1 does not. With '/' and
// '.' refused, an id can neither lead out of the folder nor run into the suffix.
bool is_lock_name_safe(std::string_view scan_id) {
  if (scan_id.empty() || scan_id.size() > 64) return false;
  for (char c : scan_id) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    if (!hex && c != '-') return false;
  }
  return true;
}

// Keeps the slash: /a/b.db gives /a/, while a bare b.db gives an empty string, so that names
// joined to it are relative to the working directory.
std::string folder_of(const std::string& db_path) {
  const auto slash = db_path.rfind('/');
  return slash == std::string::npos ? std::string() : db_path.substr(0, slash + 1);
}

std::optional<std::string> scan_file_path(const std::string& db_path, std::string_view scan_id,
                                          std::string_view suffix) {
  if (!is_lock_name_safe(scan_id)) return std::nullopt;
  return folder_of(db_path) + std::string(kScanFilePrefix) + std::string(scan_id) + std::string(suffix);
}

// The scan id of a lock or reserve file's name, or nothing for any other name.
std::optional<std::string> scan_of_file_name(std::string_view name) {
  if (name.substr(0, kScanFilePrefix.size()) != kScanFilePrefix) return std::nullopt;
  for (std::string_view suffix : {kLockSuffix, kReserveSuffix}) {
    // The name must be longer than prefix and suffix together: scan-.lock has 10 characters, 5 +
    // 5, and is passed over, while scan-a1.lock yields a1. This also keeps the subtractions below
    // from wrapping round.
    if (name.size() <= kScanFilePrefix.size() + suffix.size()) continue;
    if (name.substr(name.size() - suffix.size()) != suffix) continue;
    std::string_view id = name.substr(kScanFilePrefix.size(), name.size() - kScanFilePrefix.size() - suffix.size());
    if (is_lock_name_safe(id)) return std::string(id);
  }
  return std::nullopt;
}

// The scans that have a lock or reserve file beside `db_path`.
std::set<std::string> scans_with_files(const std::string& db_path) {
  // A set, so a scan with both a lock and a reserve file is handled once.
  std::set<std::string> scans;
  std::error_code failure;
  const std::string folder = folder_of(db_path);
  std::filesystem::directory_iterator entry(folder.empty() ? "." : folder, failure);
  // Opening and advancing both report through `failure` instead of throwing, so an unreadable
  // folder ends the loop with the names found so far.
  for (int seen = 0; !failure && entry != std::filesystem::directory_iterator() && seen < kMostFolderEntries;
       entry.increment(failure), ++seen) {
    if (auto scan = scan_of_file_name(entry->path().filename().string())) scans.insert(std::move(*scan));
  }
  return scans;
}

}  // namespace

std::optional<std::string> scan_lock_path(const std::string& db_path, std::string_view scan_id) {
  return scan_file_path(db_path, scan_id, kLockSuffix);
}

std::optional<std::string> scan_reserve_path(const std::string& db_path, std::string_view scan_id) {
  return scan_file_path(db_path, scan_id, kReserveSuffix);
}

namespace {

FileLock::Holding scan_lock_holding(const std::string& db_path, std::string_view scan_id) {
  auto path = scan_lock_path(db_path, scan_id);
  // An id that cannot name a lock file gives unknown, not none, because none is read as proof that
  // no process holds the lock.
  return path ? FileLock::holding(*path) : FileLock::Holding::unknown;
}

std::string running_lock_path(const std::string& db_path) { return folder_of(db_path) + "running.lock"; }

}  // namespace

Result<FileLock> lock_new_scan(const std::string& db_path, std::string_view scan_id) {
  auto path = scan_lock_path(db_path, scan_id);
  if (!path) return make_error("A scan lock needs an id of hex digits: " + std::string(scan_id));
  auto lock = FileLock::try_lock(*path, true);
  if (!lock) return lock;
  // Here a lock held elsewhere is an error; the store-wide try functions below hand the untaken
  // lock back for the caller to test.
  if (!lock->taken()) return make_error("The scan lock " + *path + " is held by another process.");
  return lock;
}

Result<FileLock> try_lock_store_starts(const std::string& db_path) {
  return FileLock::try_lock(folder_of(db_path) + "starts.lock", true);
}

Result<FileLock> try_lock_store_running(const std::string& db_path) {
  return FileLock::try_lock(running_lock_path(db_path), true);
}

// Finds out by trying to take the running lock. A failed try gives false, so an unclear case
// counts as a scan that may be running.
bool no_scan_runs_on_store(const std::string& db_path) {
  auto running = try_lock_store_running(db_path);
  return running && running->taken();
}

void clear_leftover_scan_files(const std::string& db_path, bool no_scan_runs) {
  for (const std::string& scan : scans_with_files(db_path)) {
    // Beside a running scan only the files of a scan whose own lock proves it gone: an odd entry may stand
    // where that running scan's lock file was.
    if (!no_scan_runs && scan_lock_holding(db_path, scan) != FileLock::Holding::none) continue;
    // The lock is tried before anything is deleted, even when the caller says that no scan runs; a
    // scan locked elsewhere keeps its files.
    auto lock = try_lock_stored_scan(db_path, scan);
    if (!lock || lock->attempt() == FileLock::Attempt::held_elsewhere) continue;
    // The path exists because scans_with_files returns only ids that passed is_lock_name_safe. The
    // reserve goes first, while the scan's lock is still in hand.
    remove_leftover_reserve(*scan_reserve_path(db_path, scan));
    lock->remove_and_release();
  }
}

bool leftover_scan_files_present(const std::string& db_path) { return !scans_with_files(db_path).empty(); }

Result<FileLock> try_lock_stored_scan(const std::string& db_path, std::string_view scan_id) {
  auto path = scan_lock_path(db_path, scan_id);
  // No lock file can exist for such an id, so the caller gets a default FileLock instead of an
  // error.
  if (!path) return FileLock();
  return FileLock::try_lock_replacing_odd(*path);
}

bool scan_run_by_live_process(const std::string& db_path, std::string_view scan_id) {
  if (scan_lock_holding(db_path, scan_id) == FileLock::Holding::none) return false;
  // Its own lock proves nothing (gone, replaced, unreadable, or held): every scan that runs holds the
  // store's running lock too.
  return FileLock::holding(running_lock_path(db_path)) != FileLock::Holding::none;
}

bool any_scan_run_by_live_process(const std::vector<ListedScan>& rows, const std::string& db_path) {
  for (const ListedScan& row : rows) {
    // A record that cannot be read may be a running scan's, damaged by another process: its lock decides.
    const bool may_run = !row.record || row.record->status == "scanning";
    // Only a live holder counts here. An unknown result does not, unlike in
    // scan_run_by_live_process, which then asks the running lock.
    if (may_run && scan_lock_holding(db_path, row.id) == FileLock::Holding::live) return true;
  }
  return false;
}

}  // namespace kestova
