// The lock that says a scan is being run by a live process: "scan-<id>.lock" beside scans.db, held from
// before the scan's first record until after its last, and dropped by the kernel if that process dies.
// The start-up repair closes a "scanning" scan only when it can take this lock.
//
// Threading: any thread; a lock object stays with one thread at a time.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestova/common/result.h"
#include "kestova/platform/file_lock.h"
#include "kestova/store/records.h"

namespace kestova {

// The lock file's path, or nothing for an id that this program never makes (only hex digits and "-"), so
// that a stored id can never name a path elsewhere.
std::optional<std::string> scan_lock_path(const std::string& db_path, std::string_view scan_id);

// Takes the lock of a scan that is about to start, creating its file.
Result<FileLock> lock_new_scan(const std::string& db_path, std::string_view scan_id);

// Tries the lock of a stored scan, without waiting and without creating the file. Anything but a regular
// file in its place (which no live scan can hold) is replaced by a lock file that is taken.
Result<FileLock> try_lock_stored_scan(const std::string& db_path, std::string_view scan_id);

// Whether a live process (this one included) holds the lock of a stored scan; yes when it cannot be told,
// so that such a scan is left as it is.
bool scan_run_by_live_process(const std::string& db_path, std::string_view scan_id);
// Whether any of these stored scans is "scanning" and known to be run by a live process. A lock that cannot
// be looked at tells nothing about the others, so it does not count here.
bool any_scan_run_by_live_process(const std::vector<ScanInfo>& scans, const std::string& db_path);

// "starts.lock" beside scans.db, taken without waiting and created when missing: held by a start from its
// look for a scan running elsewhere to the new scan's first records, and by the start-up repair, so that
// the look and the claim are one step for every process on the store. It is never removed.
Result<FileLock> try_lock_store_starts(const std::string& db_path);

// Removes the lock and reserve files beside scans.db that no live scan holds: those of scans that ended
// where the folder could not be written, or whose repairer died right after its commit. Only while the
// starts are held, so that no new scan's lock file is taken from under it. Looks at a bounded number of
// entries.
void clear_leftover_scan_files(const std::string& db_path);
// Whether any lock or reserve file of a scan is beside scans.db, live or not.
bool leftover_scan_files_present(const std::string& db_path);

// "scan-<id>.reserve" beside scans.db: the disk space a running scan keeps for its last records, or
// nothing for an id that this program never makes.
std::optional<std::string> scan_reserve_path(const std::string& db_path, std::string_view scan_id);

}  // namespace kestova
