/*
 * Checks the shared application state at its edges: the running-scan map after an exception under
 * its lock, the window's close for scans and exports, and the form of scan ids. A bare flag placed
 * in the map stands for a running scan, so these tests need no worker. The export test does use a
 * second thread, because the close blocks while it waits for exports to end.
 */
#include "kestova/service/app_state.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <thread>

#include "kestova/service/coordinator.h"
#include "kestova/service/scan_id.h"

namespace kestova {
namespace {

TEST(RunningScans, AHolderThatFailsMakesTheCoordinatorUnavailable) {
  AppState state = make_app_state("unused.db", "unused_hosts");
  CancelFlag flag;
  {
    Result<RunningScansLock> lock = state->running_scans.lock();
    ASSERT_TRUE(lock);
    // The map holds a copy of the flag, yet a cancel through the map shows in `flag`, so the
    // copies share one state.
    lock->map()["a"] = flag;
  }
  ASSERT_TRUE(cancel_scan(state, "a"));
  EXPECT_TRUE(flag.is_set());
  // Cancelling an id that is not registered succeeds, so a cancel may arrive after its scan has
  // gone.
  EXPECT_TRUE(cancel_scan(state, "never-used"));

  try {
    Result<RunningScansLock> lock = state->running_scans.lock();
    ASSERT_TRUE(lock);
    // The lock is destroyed while this exception unwinds its scope, and from then on each `lock()`
    // here reports the coordinator as unavailable.
    throw std::runtime_error("failure while the map is held");
  } catch (const std::runtime_error&) {
  }
  Result<RunningScansLock> again = state->running_scans.lock();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), kCoordinatorUnavailable);
  Status cancelled = cancel_scan(state, "a");
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error(), kCoordinatorUnavailable);
  // A well-formed local request, so the refusal below comes from the coordinator and not from the
  // request's own checks.
  ScanRequest request{"local", "/", {}, {}, {}, {}, {}};
  Result<ScanInfo> started = begin_scan(request, state);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), kCoordinatorUnavailable);
}

TEST(RunningScans, AnExceptionCaughtInsideTheLockedPartLeavesItUsable) {
  AppState state = make_app_state("unused.db", "unused_hosts");
  {
    Result<RunningScansLock> lock = state->running_scans.lock();
    ASSERT_TRUE(lock);
    // The handler sits inside the lock's scope, so the lock is later released in normal flow and
    // the map stays available.
    try {
      throw std::runtime_error("handled before the lock is released");
    } catch (const std::runtime_error&) {
    }
  }
  EXPECT_TRUE(state->running_scans.lock());
}

TEST(RunningScans, ACloseRequestSetsEveryFlagOnceTheStateIsPlaced) {
  ManagedState managed;
  cancel_scans_on_close(WindowEvent::CloseRequested, managed);  // before set-up: nothing to cancel
  AppState state = make_app_state("unused.db", "unused_hosts");
  managed.place(state);
  CancelFlag flag;
  {
    Result<RunningScansLock> lock = state->running_scans.lock();
    ASSERT_TRUE(lock);
    lock->map()["a"] = flag;
  }
  cancel_scans_on_close(WindowEvent::Other, managed);
  EXPECT_FALSE(flag.is_set());
  cancel_scans_on_close(WindowEvent::CloseRequested, managed);
  EXPECT_TRUE(flag.is_set());
}

// The process ends right after the close: the close stops every export, waits for those that end, and
// removes the temporary report of one that does not end in time; an export asked for later stops at once.
TEST(RunningExports, TheCloseLeavesNoTemporaryReport) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kestova-exports-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  ManagedState managed;
  AppState state = make_app_state("unused.db", "unused_hosts");
  managed.place(state);
  const auto temporary_in_use = [&folder](ExportWatch& watch, const char* name) {
    const std::string path = (folder / name).string();
    std::ofstream(path) << "part of a report";
    watch.set_temporary(path);
    return path;
  };
  // This watch is held until the test ends, so the close has to use up its whole wait and then
  // remove the file itself.
  std::shared_ptr<ExportWatch> stuck = state->running_exports.start();
  const std::string stuck_file = temporary_in_use(*stuck, ".tmpStuck0");
  std::shared_ptr<ExportWatch> ending = state->running_exports.start();
  const std::string ending_file = temporary_in_use(*ending, ".tmpEnds00");
  // Ends as an export does once it sees the stop: its file removed, its registration let go.
  std::thread export_thread([watch = std::move(ending), ending_file]() mutable {
    // The bound of 60000 one-millisecond sleeps lets the thread end even if the stop never comes,
    // so the join cannot hang.
    for (int wait = 0; wait < 60000 && !watch->stopped(); ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::filesystem::remove(ending_file);
    watch->set_temporary(std::nullopt);
    // The thread owns the last reference, so this reset unregisters the export; its file is
    // already gone by then.
    watch.reset();
  });

  cancel_scans_on_close(WindowEvent::CloseRequested, managed);
  export_thread.join();
  EXPECT_TRUE(stuck->stopped());
  EXPECT_FALSE(std::filesystem::exists(stuck_file));
  EXPECT_FALSE(std::filesystem::exists(ending_file));
  EXPECT_TRUE(state->running_exports.start()->stopped());
  std::filesystem::remove_all(folder);
}

TEST(ScanId, IsALowerCaseVersionFourUuid) {
  std::array<std::uint8_t, 16> ones;
  ones.fill(0xFF);
  // All ones shows that the fixed bits are cleared where needed, and all zeros that they are set.
  EXPECT_EQ(format_uuid_v4(ones), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  EXPECT_EQ(format_uuid_v4({}), "00000000-0000-4000-8000-000000000000");

  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    Result<std::string> id = new_scan_id();
    ASSERT_TRUE(id) << id.error();
    ASSERT_EQ(id->size(), 36u);
    EXPECT_EQ((*id)[14], '4');
    // Position 19 opens the fourth group; its top two bits are fixed at 10, which leaves only the
    // digits 8, 9, a and b.
    EXPECT_NE(std::string("89ab").find((*id)[19]), std::string::npos);
    seen.insert(*id);
  }
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace kestova
