#include "kestova/service/coordinator.h"

namespace kestova {

namespace {

// Long enough for an export to see that it was stopped and remove its file (a row or a forcing to disk);
// short enough that the window still closes at once to a person.
constexpr std::chrono::milliseconds kLongestExportWait{1500};

}  // namespace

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
    if (Result<RunningScansLock> lock = (*state)->running_scans.lock()) {
      for (auto& [id, flag] : lock->map()) flag.set();
    }
    // The process ends right after the close: an export cut off there would leave its temporary report.
    (*state)->running_exports.stop_all(kLongestExportWait);
  } catch (...) {
    // The shell calls this from its event loop, where an exception would end the process; the close goes
    // on regardless, and a scan left "scanning" is closed as failed at the next start-up.
  }
}

}  // namespace kestova
