// AppState: the process-wide state that every command but `default_root` receives: the two data-file
// paths, the map of running scans to their cancel flags, and the endings the store could not take; how
// start-up left the store (read-only on a full disk, repairs left for later) and the running exports.
//
// Order: built once at start-up (init_store) with an empty map, then shared by handle; the paths never change.
// Threading: the handle may be copied to any thread. The map is reached only through RunningScans::lock(),
// whose lock remembers a holder that failed unexpectedly (an exception unwinding while it was held): from
// then on every lock() fails with "Scan coordinator is unavailable." until the program restarts.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "kestova/common/result.h"
#include "kestova/scanner/cancel_flag.h"
#include "kestova/service/running_exports.h"
#include "kestova/service/unsaved_endings.h"
#include "kestova/store/database.h"
#include "kestova/store/repair.h"

namespace kestova {

inline constexpr std::string_view kCoordinatorUnavailable = "Scan coordinator is unavailable.";

using ScanFlagMap = std::map<std::string, CancelFlag>;

class RunningScans;

// Exclusive access to the map for as long as it lives. If it is destroyed by an unwinding exception,
// the lock is marked as one whose holder failed.
class RunningScansLock {
 public:
  RunningScansLock(RunningScansLock&&) = default;
  RunningScansLock& operator=(RunningScansLock&&) = delete;
  ~RunningScansLock();

  ScanFlagMap& map();

 private:
  friend class RunningScans;
  RunningScansLock(RunningScans& owner, std::unique_lock<std::mutex> lock);

  RunningScans* owner_;
  std::unique_lock<std::mutex> lock_;
  int uncaught_at_start_;
};

class RunningScans {
 public:
  // Waits for the lock. Fails, with the lock released again, when an earlier holder failed.
  Result<RunningScansLock> lock();

 private:
  friend class RunningScansLock;

  std::mutex mutex_;
  bool holder_failed_ = false;  // guarded by mutex_
  ScanFlagMap flags_;           // guarded by mutex_
};

struct AppStateRecord {
  AppStateRecord(std::string db, std::string known_hosts, StoreAccess access = StoreAccess::read_write,
                 RepairNotes notes = {})
      : db_path(std::move(db)), known_hosts_path(std::move(known_hosts)), store_access(access),
        repair_notes(std::move(notes)) {}

  const std::string db_path;
  const std::string known_hosts_path;
  RunningScans running_scans;
  UnsavedEndings unsaved_endings;
  const StoreAccess store_access;  // how every connection of this process opens the store
  const RepairNotes repair_notes;  // the scans whose repair start-up left for later, and why
  RunningExports running_exports;
};

// The shared, reference-counted handle: copying it never copies the record.
using AppState = std::shared_ptr<AppStateRecord>;

AppState make_app_state(std::string db_path, std::string known_hosts_path,
                        StoreAccess access = StoreAccess::read_write, RepairNotes notes = {});

}  // namespace kestova
