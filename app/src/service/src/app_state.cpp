#include "kestova/service/app_state.h"

#include <exception>

namespace kestova {

RunningScansLock::RunningScansLock(RunningScans& owner, std::unique_lock<std::mutex> lock)
    : owner_(&owner), lock_(std::move(lock)), uncaught_at_start_(std::uncaught_exceptions()) {}

RunningScansLock::~RunningScansLock() {
  // A moved-from guard owns nothing. A guard destroyed during unwinding means its holder failed midway and
  // the map may be half-changed, so nobody may trust it again.
  if (lock_.owns_lock() && std::uncaught_exceptions() > uncaught_at_start_) owner_->holder_failed_ = true;
}

ScanFlagMap& RunningScansLock::map() { return owner_->flags_; }

Result<RunningScansLock> RunningScans::lock() {
  std::unique_lock<std::mutex> guard(mutex_);
  if (holder_failed_) return make_error(std::string(kCoordinatorUnavailable));
  return RunningScansLock(*this, std::move(guard));
}

AppState make_app_state(std::string db_path, std::string known_hosts_path, StoreAccess access, RepairNotes notes) {
  return std::make_shared<AppStateRecord>(std::move(db_path), std::move(known_hosts_path), access, std::move(notes));
}

}  // namespace kestova
