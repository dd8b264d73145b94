#include "kestova/service/app_state.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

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
    lock->map()["a"] = flag;
  }
  ASSERT_TRUE(cancel_scan(state, "a"));
  EXPECT_TRUE(flag.is_set());
  EXPECT_TRUE(cancel_scan(state, "never-used"));

  try {
    Result<RunningScansLock> lock = state->running_scans.lock();
    ASSERT_TRUE(lock);
    throw std::runtime_error("failure while the map is held");
  } catch (const std::runtime_error&) {
  }
  Result<RunningScansLock> again = state->running_scans.lock();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), kCoordinatorUnavailable);
  Status cancelled = cancel_scan(state, "a");
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error(), kCoordinatorUnavailable);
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

TEST(ScanId, IsALowerCaseVersionFourUuid) {
  std::array<std::uint8_t, 16> ones;
  ones.fill(0xFF);
  EXPECT_EQ(format_uuid_v4(ones), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  EXPECT_EQ(format_uuid_v4({}), "00000000-0000-4000-8000-000000000000");

  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    Result<std::string> id = new_scan_id();
    ASSERT_TRUE(id) << id.error();
    ASSERT_EQ(id->size(), 36u);
    EXPECT_EQ((*id)[14], '4');
    EXPECT_NE(std::string("89ab").find((*id)[19]), std::string::npos);
    seen.insert(*id);
  }
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace kestova
