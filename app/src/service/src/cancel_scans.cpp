#include "kestova/service/coordinator.h"

namespace kestova {

Status cancel_scan(const AppState& state, std::string_view scan_id) {
  Result<RunningScansLock> lock = state->running_scans.lock();
  if (!lock) return std::move(lock).take_error();
  const auto found = lock->map().find(std::string(scan_id));
  if (found != lock->map().end()) found->second.set();
  return {};
}

void cancel_scans_on_close(WindowEvent event, const ManagedState& managed) {
  if (event != WindowEvent::CloseRequested) return;
  try {
    std::optional<AppState> state = managed.get();
    if (!state) return;
    Result<RunningScansLock> lock = (*state)->running_scans.lock();
    if (!lock) return;
    for (auto& [id, flag] : lock->map()) flag.set();
  } catch (...) {
    // The shell calls this from its event loop, where an exception would end the process; the close goes
    // on regardless, and a scan left "scanning" is closed as failed at the next start-up.
  }
}

}  // namespace kestova
