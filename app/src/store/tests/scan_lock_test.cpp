#include "kestova/store/scan_lock.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "store_fixture.h"

namespace kestova {
namespace {

using testing::make_scan;

class ScanLock : public testing::StoreFixture {};

// A lock that cannot be looked at (here its folder is a link to itself) may belong to a live scan, so that
// scan alone is left as it is; it tells nothing about the store's other scans, so it neither counts as a
// scan running elsewhere nor stops the store-wide checks. A lock really held still does.
TEST_F(ScanLock, ALockThatCannotBeLookedAtDecidesOnlyForItsOwnScan) {
  const std::string id = "0b5c3d2e-1f00-4a00-8000-0000000000e1";
  std::vector<ListedScan> scans;
  scans.push_back({id, "", make_scan(id)});
  const std::filesystem::path loop = path("loop");
  std::filesystem::create_directory_symlink(loop, loop);
  const std::string unreadable_db = (loop / "scans.db").string();
  EXPECT_TRUE(scan_run_by_live_process(unreadable_db, id));
  EXPECT_FALSE(any_scan_run_by_live_process(scans, unreadable_db));

  EXPECT_FALSE(any_scan_run_by_live_process(scans, db_path_));
  auto held = lock_new_scan(db_path_, id);
  ASSERT_TRUE(held) << held.error();
  EXPECT_TRUE(any_scan_run_by_live_process(scans, db_path_));
}

// The one-scan look sees a live scan whose record another process damaged: its lock still decides.
TEST_F(ScanLock, ALiveScanWithADamagedRecordStillCounts) {
  const std::string id = "0b5c3d2e-1f00-4a00-8000-0000000000e4";
  std::vector<ListedScan> rows;
  rows.push_back({id, "", make_error("malformed JSON")});
  EXPECT_FALSE(any_scan_run_by_live_process(rows, db_path_));
  auto held = lock_new_scan(db_path_, id);
  ASSERT_TRUE(held) << held.error();
  EXPECT_TRUE(any_scan_run_by_live_process(rows, db_path_));
}

}  // namespace
}  // namespace kestova
