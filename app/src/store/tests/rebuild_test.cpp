#include "kestova/store/rebuild.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <limits>

#include "kestova/store/database.h"
#include "kestova/store/repair.h"
#include "kestova/store/scan_lock.h"
#include "store_fixture.h"

namespace kestova {
namespace {

using testing::make_node;
using testing::make_scan;

constexpr std::int64_t kMaxId = std::numeric_limits<std::int64_t>::max();
const std::string kMax = "18446744073709551615";

class Rebuild : public testing::StoreFixture {
 protected:
  Result<NodeInfo> rebuild(const std::vector<NodeInfo>& nodes) {
    EXPECT_TRUE(execute_batch(db_, kBeginImmediate));
    for (const auto& node : nodes) EXPECT_TRUE(save_node(db_, scan_, node));
    auto root = rebuild_directory_totals(db_, scan_);
    EXPECT_TRUE(execute_batch(db_, kCommit));
    return root;
  }
  NodeInfo stored(std::int64_t id) { return *load_node(db_, scan_, id); }

  std::string scan_ = "s";
};

NodeInfo dir(std::int64_t id, std::optional<std::int64_t> parent, std::optional<std::string> allocated = "1") {
  NodeInfo node = make_node(id, parent, "d" + std::to_string(id), "directory", "999", std::move(allocated));
  node.files = 99;
  node.directories = 99;
  return node;
}
NodeInfo file(std::int64_t id, std::int64_t parent, std::string logical, std::optional<std::string> allocated) {
  return make_node(id, parent, "f" + std::to_string(id), "file", std::move(logical), std::move(allocated));
}

TEST_F(Rebuild, SumsEveryDirectoryFromItsStoredChildrenDeepestFirst) {
  NodeInfo big_count = file(5, 1, "0", "0");
  big_count.files = std::numeric_limits<std::uint64_t>::max();
  auto root = rebuild({dir(0, std::nullopt), dir(1, 0), file(2, 0, "7", "100"), file(3, 1, "+10", "4096"),
                       file(4, 1, "5", "512"), big_count, dir(6, 1), dir(kMaxId, 0)});
  ASSERT_TRUE(root) << root.error();
  const NodeInfo a = stored(1);
  EXPECT_EQ(a.logicalBytes, "15");
  EXPECT_EQ(a.allocatedBytes, "4608") << "the empty folder 6 was rebuilt to 0 before its parent";
  EXPECT_EQ(a.files, std::numeric_limits<std::uint64_t>::max()) << "saturates";
  EXPECT_EQ(a.directories, 1u);
  EXPECT_TRUE(a.complete) << "only the root loses complete";
  EXPECT_EQ(stored(6).logicalBytes, "0");
  EXPECT_EQ(stored(6).allocatedBytes, "0");
  EXPECT_EQ(stored(6).files, 0u);
  EXPECT_EQ(stored(kMaxId).logicalBytes, "999") << "the cursor never reaches the largest id";
  EXPECT_EQ(root->logicalBytes, std::string("1021"));  // 15 + 7 + the unreached folder's stored 999
  EXPECT_EQ(root->directories, (1u + 1u) + (99u + 1u)) << "folder 1 with its one, the unreached one as stored";
  EXPECT_FALSE(root->complete);
  EXPECT_EQ(*root, stored(0));
}

TEST_F(Rebuild, AllocatedTotalsBecomeAbsentWithoutError) {
  const auto cases = std::vector<std::pair<std::vector<NodeInfo>, std::optional<std::string>>>{
      {{dir(0, std::nullopt, std::nullopt), file(1, 0, "1", "1")}, std::nullopt},  // its own was absent
      {{dir(0, std::nullopt), file(1, 0, "1", "1"), file(2, 0, "1", std::nullopt)}, std::nullopt},
      {{dir(0, std::nullopt), file(1, 0, "1", kMax), file(2, 0, "1", "1")}, std::nullopt},  // overflow
      {{dir(0, std::nullopt), file(1, 0, "1", std::nullopt), file(2, 0, "1", "bad")}, std::nullopt},  // not read
      {{dir(0, std::nullopt), file(1, 0, "1", "2"), file(2, 0, "1", "+3")}, "5"},
  };
  int scan = 0;
  for (const auto& [nodes, allocated] : cases) {
    scan_ = "case" + std::to_string(scan++);
    auto root = rebuild(nodes);
    ASSERT_TRUE(root) << scan_ << ": " << root.error();
    EXPECT_EQ(root->allocatedBytes, allocated) << scan_;
  }
}

TEST_F(Rebuild, BadTotalsAndAMissingRootFail) {
  const auto cases = std::vector<std::pair<std::vector<NodeInfo>, std::string>>{
      {{dir(0, std::nullopt), file(1, 0, kMax, "1"), file(2, 0, "1", "1")}, "Byte total exceeds the supported range"},
      {{dir(0, std::nullopt), file(1, 0, "-5", "1")}, "Invalid byte total"},
      {{dir(0, std::nullopt), file(1, 0, "5 ", "1")}, "Invalid byte total"},
      {{dir(0, std::nullopt), file(1, 0, "+", "1")}, "Invalid byte total"},
      {{dir(0, std::nullopt), file(1, 0, "", "1")}, "Invalid byte total"},
      {{dir(0, std::nullopt), file(1, 0, "18446744073709551616", "1")}, "Invalid byte total"},
      {{dir(0, std::nullopt), file(1, 0, "1", "x")}, "Invalid allocated total"},
      {{dir(4, 3), file(5, 4, "1", "1")}, "This folder is not available yet."},
  };
  int scan = 0;
  for (const auto& [nodes, error] : cases) {
    scan_ = "case" + std::to_string(scan++);
    auto root = rebuild(nodes);
    ASSERT_FALSE(root) << scan_;
    EXPECT_EQ(root.error(), error) << scan_;
  }
}

TEST_F(Rebuild, AFileRootIsReturnedUnchanged) {
  const NodeInfo root = make_node(0, std::nullopt, "f", "file", "12", "4096");
  auto rebuilt = rebuild({root});
  ASSERT_TRUE(rebuilt) << rebuilt.error();
  EXPECT_EQ(*rebuilt, root);
}

class Repair : public testing::StoreFixture {};

TEST_F(Repair, ClosesTheHundredNewestInterruptedScans) {
  ASSERT_TRUE(execute_batch(db_, kBeginImmediate));
  for (int i = 0; i < 101; ++i) {
    char started[32];
    std::snprintf(started, sizeof started, "2026-01-01T00:%02d:%02d+00:00", i / 60, i % 60);
    ScanInfo scan = make_scan("scan" + std::to_string(i), started);
    scan.entries = 77;
    scan.logicalBytes = "123";
    scan.issueCount = 4;
    scan.currentPath = "somewhere";
    ASSERT_TRUE(save_scan(db_, scan));
  }
  ScanInfo done = make_scan("done", "2025-01-01T00:00:00+00:00");
  done.status = "completed";
  ASSERT_TRUE(save_scan(db_, done));
  ASSERT_TRUE(save_node(db_, "scan100", dir(0, std::nullopt)));
  ASSERT_TRUE(save_node(db_, "scan100", file(1, 0, "40", std::nullopt)));
  ASSERT_TRUE(execute_batch(db_, kCommit));

  ASSERT_TRUE(repair_interrupted_scans(db_, db_path_));

  const ScanInfo with_root = *load_scan(db_, "scan100");
  EXPECT_EQ(with_root.status, "failed");
  EXPECT_EQ(with_root.error, std::string(kInterruptedScanMessage));
  EXPECT_TRUE(with_root.finishedAt.has_value());
  EXPECT_EQ(with_root.logicalBytes, "40");
  EXPECT_EQ(with_root.allocatedBytes, std::nullopt);
  EXPECT_EQ(with_root.files, 1u);
  EXPECT_EQ(with_root.entries, 2u);
  EXPECT_EQ(with_root.currentPath, "somewhere");
  EXPECT_EQ(with_root.issueCount, 4u);

  const ScanInfo without_root = *load_scan(db_, "scan1");
  EXPECT_EQ(without_root.status, "failed");
  EXPECT_TRUE(without_root.finishedAt.has_value());
  EXPECT_EQ(without_root.entries, 77u);
  EXPECT_EQ(without_root.logicalBytes, "123");

  EXPECT_EQ(load_scan(db_, "scan0")->status, "scanning") << "beyond the 100 newest";
  EXPECT_EQ(*load_scan(db_, "done"), done) << "not scanning, and beyond the 100 newest anyway";
}

// A dead scan of `folders` folders of one file each below its root, stored "scanning".
void store_dead_scan(Connection& db, const std::string& id, int folders) {
  ASSERT_TRUE(execute_batch(db, kBeginImmediate));
  ASSERT_TRUE(save_scan(db, make_scan(id)));
  ASSERT_TRUE(save_node(db, id, dir(0, std::nullopt)));
  for (int i = 0; i < folders; ++i) {
    ASSERT_TRUE(save_node(db, id, dir(1 + 2 * i, 0)));
    ASSERT_TRUE(save_node(db, id, file(2 + 2 * i, 1 + 2 * i, "10", "4096")));
  }
  ASSERT_TRUE(execute_batch(db, kCommit));
}

// The write lock is free between the repair's transactions, and the scan's status changes only in the
// last one, together with its rebuilt totals.
TEST_F(Repair, RepairsInShortTransactionsThatLetAnotherWriterIn) {
  store_dead_scan(db_, "dead", 40);
  Connection other = connect();
  int pauses = 0;
  RepairSeams seams;
  seams.longest_hold = std::chrono::milliseconds(0);
  seams.pause = std::chrono::milliseconds(0);
  seams.between_transactions = [&] {
    ++pauses;
    // Waits out the whole busy time-out, and fails, if the repair still held the lock.
    ASSERT_TRUE(execute_batch(other, kBeginImmediate));
    EXPECT_EQ(load_scan(other, "dead")->status, "scanning");
    ASSERT_TRUE(execute_batch(other, kCommit));
  };
  ASSERT_TRUE(repair_interrupted_scans(db_, db_path_, seams));
  EXPECT_GE(pauses, 40);
  const ScanInfo repaired = *load_scan(db_, "dead");
  EXPECT_EQ(repaired.status, "failed");
  EXPECT_EQ(repaired.logicalBytes, "400");
  EXPECT_EQ(repaired.files, 40u);
  EXPECT_EQ(repaired.directories, 40u);
  EXPECT_EQ(repaired.entries, 81u);
}

// Beside a live scan of another process (its lock held, and the write lock with it), start-up does not
// wait out the busy time-out: every repair is left for a later start without asking for the write lock. A
// scan that already knew why it ended keeps that reason when it is repaired.
TEST_F(Repair, ARepairIsLeftForLaterWhileAnotherProcessScans) {
  const std::string live = "0b5c3d2e-1f00-4a00-8000-00000000000b";
  store_dead_scan(db_, "dead", 2);
  ScanInfo knew_why = make_scan("knew-why", "2026-12-16T07:00:00+00:00");
  knew_why.error = "database or disk is full";
  ASSERT_TRUE(save_scan(db_, knew_why));
  ASSERT_TRUE(save_scan(db_, make_scan(live, "2026-12-16T09:00:00+00:00")));
  auto held = lock_new_scan(db_path_, live);
  ASSERT_TRUE(held) << held.error();
  Connection writer = connect();
  ASSERT_TRUE(execute_batch(writer, kBeginImmediate));
  int asked = 0;
  RepairSeams seams;
  seams.before_write_lock = [&asked] { ++asked; };

  ASSERT_TRUE(repair_interrupted_scans(db_, db_path_, seams));
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(load_scan(db_, "dead")->status, "scanning");

  ASSERT_TRUE(execute_batch(writer, kCommit));
  *held = FileLock();
  ASSERT_TRUE(repair_interrupted_scans(db_, db_path_, seams));
  EXPECT_GT(asked, 0);
  EXPECT_EQ(load_scan(db_, "dead")->error, std::string(kInterruptedScanMessage));
  EXPECT_EQ(load_scan(db_, "dead")->files, 2u);
  EXPECT_EQ(load_scan(db_, "knew-why")->status, "failed");
  EXPECT_EQ(load_scan(db_, "knew-why")->error, "database or disk is full");
}

int give_up_at_once(void* waits, int) {
  ++*static_cast<int*>(waits);
  return 0;
}

// Another process that holds the starts (one starting a scan, or repairing) or the write lock (a writer
// stopped in the middle, say) never holds up a start-up: the repair is left for a later start, without
// asking for the write lock in the first case and without entering the engine's busy wait in the second.
TEST_F(Repair, ARepairNeverWaitsForAnotherProcess) {
  store_dead_scan(db_, "dead", 2);
  int asked = 0;
  RepairSeams seams;
  seams.before_write_lock = [&asked] { ++asked; };
  {
    auto starts = try_lock_store_starts(db_path_);
    ASSERT_TRUE(starts && starts->taken());
    ASSERT_TRUE(repair_interrupted_scans(db_, db_path_, seams));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(load_scan(db_, "dead")->status, "scanning");
  }
  {
    Connection writer = connect();
    ASSERT_TRUE(execute_batch(writer, kBeginImmediate));
    int waits = 0;
    ASSERT_EQ(sqlite3_busy_handler(db_.handle(), give_up_at_once, &waits), SQLITE_OK);
    ASSERT_TRUE(repair_interrupted_scans(db_, db_path_));
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(load_scan(db_, "dead")->status, "scanning");
    ASSERT_TRUE(execute_batch(writer, kCommit));
  }
  ASSERT_TRUE(repair_interrupted_scans(db_, db_path_));
  EXPECT_EQ(load_scan(db_, "dead")->status, "failed");
}

// Lock and reserve files that no live scan holds (left where the folder could not be written when a scan
// ended, or by a repairer killed right after its commit, or with no scan stored at all) are cleared by a
// start-up; a live scan's stay, and so does its record.
TEST_F(Repair, FilesThatNoLiveScanHoldsAreCleared) {
  const std::string ended = "0b5c3d2e-1f00-4a00-8000-0000000000e3";
  const std::string unknown = "0b5c3d2e-1f00-4a00-8000-0000000000e4";
  const std::string live = "0b5c3d2e-1f00-4a00-8000-0000000000e5";
  ScanInfo done = make_scan(ended);
  done.status = "completed";
  ASSERT_TRUE(save_scan(db_, done));
  ASSERT_TRUE(save_scan(db_, make_scan(live)));
  auto held = lock_new_scan(db_path_, live);
  ASSERT_TRUE(held) << held.error();
  for (const std::string& id : {ended, unknown, live}) testing::write_file(*scan_reserve_path(db_path_, id), "r");
  for (const std::string& id : {ended, unknown}) {
    auto left = FileLock::try_lock(*scan_lock_path(db_path_, id), true);  // taken by a process that then ended
    ASSERT_TRUE(left && left->taken());
  }

  ASSERT_TRUE(repair_interrupted_scans(db_, db_path_));
  for (const std::string& id : {ended, unknown}) {
    EXPECT_FALSE(std::filesystem::exists(*scan_lock_path(db_path_, id))) << id;
    EXPECT_FALSE(std::filesystem::exists(*scan_reserve_path(db_path_, id))) << id;
  }
  EXPECT_TRUE(std::filesystem::exists(*scan_lock_path(db_path_, live)));
  EXPECT_TRUE(std::filesystem::exists(*scan_reserve_path(db_path_, live)));
  EXPECT_EQ(load_scan(db_, live)->status, "scanning");
}

// No live scan can hold a lock that is not a regular file: the scan is repaired and the entry removed,
// never followed, with no regular lock file left behind.
TEST_F(Repair, ALockPathThatIsNoRegularFileIsNoLiveScan) {
  namespace fs = std::filesystem;
  const std::string target = path("target");
  testing::write_file(target, "keep me");
  const std::function<void(const fs::path&)> makers[] = {
      [](const fs::path& at) { fs::create_directory(at); },
      [&target](const fs::path& at) { fs::create_symlink(target, at); },
  };
  int n = 0;
  for (const auto& make : makers) {
    char id[40];
    std::snprintf(id, sizeof id, "0b5c3d2e-1f00-4a00-8000-0000000000%02d", n++);
    SCOPED_TRACE(id);
    store_dead_scan(db_, id, 1);
    const fs::path lock = *scan_lock_path(db_path_, id);
    make(lock);
    ASSERT_TRUE(repair_interrupted_scans(db_, db_path_));
    EXPECT_EQ(load_scan(db_, id)->status, "failed");
    EXPECT_FALSE(fs::exists(fs::symlink_status(lock)));
  }
  EXPECT_EQ(testing::read_file(target), "keep me");
}

}  // namespace
}  // namespace kestova
