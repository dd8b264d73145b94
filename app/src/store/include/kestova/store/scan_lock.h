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
#include "kestova/store/database.h"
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

// Whether a stored scan may still be run by a live process (this one included): no unless its own lock is
// proved free (the file its holder noted, not held) or the store's running lock is. A lock entry that is
// missing, not a regular file, unreadable or another file than the holder's proves nothing.
bool scan_run_by_live_process(const std::string& db_path, std::string_view scan_id);
// Whether any of these listed scans, "scanning" or with a record that cannot be read, has its lock held by
// a live process. A lock that cannot be looked at does not count here: the store's running lock is what
// tells whether a scan runs at all.
bool any_scan_run_by_live_process(const std::vector<ListedScan>& rows, const std::string& db_path);

// "running.lock" beside scans.db, taken without waiting and created when missing: held by every start from
// before its look for a scan elsewhere to its scan's last record, so that a start finds it held while any
// scan runs on the store, whatever became of that scan's own lock file or record. It is never removed.
Result<FileLock> try_lock_store_running(const std::string& db_path);
// Whether no scan runs on the store: the running lock could be taken (and is let go again at once). Asked
// while the starts are held, so that none can begin meanwhile.
bool no_scan_runs_on_store(const std::string& db_path);

// "starts.lock" beside scans.db, taken without waiting and created when missing: held by a start from its
// look for a scan running elsewhere to the new scan's first records, and by the start-up repair, so that
// the look and the claim are one step for every process on the store. It is never removed.
Result<FileLock> try_lock_store_starts(const std::string& db_path);

// Removes the lock and reserve files beside scans.db that no live scan holds: those of scans that ended
// where the folder could not be written, or whose repairer died right after its commit. Only while the
// starts are held, so that no new scan's lock file is taken from under it. Unless `no_scan_runs` (proved by
// the running lock), only the files of scans whose own lock proves them gone. Looks at a bounded number of
// entries.
void clear_leftover_scan_files(const std::string& db_path, bool no_scan_runs);
// Whether any lock or reserve file of a scan is beside scans.db, live or not.
bool leftover_scan_files_present(const std::string& db_path);

// "scan-<id>.reserve" beside scans.db: the disk space a running scan keeps for its last records, or
// nothing for an id that this program never makes.
std::optional<std::string> scan_reserve_path(const std::string& db_path, std::string_view scan_id);

}  // namespace kestova
