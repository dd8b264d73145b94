#include <atomic>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kestova/service/coordinator.h"
#include "kestova/store/database.h"
#include "kestova/store/scan_lock.h"
#include "kestova/store/sqlite.h"
#include "tests/service_fixture.h"

namespace kestova::testing {
namespace {

using BeginScanTest = ServiceTest;

ScanRequest ssh_request(std::optional<std::string> host, std::optional<std::string> user,
                        std::optional<std::string> platform) {
  return ScanRequest{"ssh", "/srv", std::move(host), 0, std::move(user), {}, std::move(platform)};
}

TEST_F(BeginScanTest, RefusesRequestsInItsOrder) {
  struct Case {
    ScanRequest request;
    std::string_view error;
  };
  const Case cases[] = {
      {{"local", "   ", {}, {}, {}, {}, {}}, kChooseValidFolder},
      {{"LOCAL", " \t", {}, {}, {}, {}, {}}, kChooseValidFolder},  // the root is checked before the kind
      {{"local", std::string("/a\0b", 4), {}, {}, {}, {}, {}}, kChooseValidFolder},
      {{"LOCAL", "/data", {}, {}, {}, {}, {}}, kUnsupportedSource},
      {{"Local", "/data", {}, {}, {}, {}, {}}, kUnsupportedSource},
      {{"nfs", "/data", {}, {}, {}, {}, {}}, kUnsupportedSource},
      {{"local", "data", {}, {}, {}, {}, {}}, kChooseAbsoluteFolder},
      {{"share", "C:\\data", {}, {}, {}, {}, {}}, kChooseAbsoluteFolder},
      {{"local", " /data", {}, {}, {}, {}, {}}, kChooseAbsoluteFolder},  // the untrimmed root is tested
      {ssh_request("   ", "ada", "linux"), kEnterSshHost},
      {ssh_request("host", std::nullopt, "linux"), kEnterSshHost},
      {ssh_request("host", "ada", "Linux"), kSelectRemoteSystem},
      {ssh_request("host", "ada", std::nullopt), kSelectRemoteSystem},
  };
  for (const Case& c : cases) {
    Result<ScanInfo> started = begin_scan(c.request, state_);
    ASSERT_FALSE(started) << c.request.kind << " " << c.request.root;
    EXPECT_EQ(started.error(), c.error) << c.request.kind << " " << c.request.root;
  }
  EXPECT_TRUE(check_scan_request(ssh_request("host", "ada", "windows")));  // port 0 is the session's to refuse
  EXPECT_TRUE(check_scan_request({"share", "/mnt/share", {}, {}, {}, {}, {}}));
}

TEST_F(BeginScanTest, CreatesTheScanAndItsRootRow) {
  const std::filesystem::path root = folder_ / "tree";
  make_tree(root, 3, 10);
  ScanRequest request = local_request(root);
  request.root += "//";
  Result<ScanInfo> started = begin_scan(request, state_);
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(started->status, "scanning");
  EXPECT_EQ(started->rootName, "tree");
  EXPECT_EQ(started->source, request);  // kept exactly as received
  EXPECT_EQ(started->logicalBytes, "0");
  EXPECT_FALSE(started->allocatedBytes);
  wait_until_idle();
  EXPECT_EQ(stored_scan(started->id).status, "completed");
}

// Another process that holds a lock: `take` runs in a child, which keeps what it took until the test ends
// it, by process id.
class HeldElsewhere {
 public:
  explicit HeldElsewhere(const std::function<Result<FileLock>()>& take) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      auto held = take();
      const char told = held && held->taken() ? 'y' : 'n';
      if (::write(ready[1], &told, 1) != 1) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char told = 0;
    taken_ = pid_ > 0 && ::read(ready[0], &told, 1) == 1 && told == 'y';
    ::close(ready[0]);
  }
  ~HeldElsewhere() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  bool taken() const { return taken_; }

 private:
  pid_t pid_ = -1;
  bool taken_ = false;
};

// A scan that another process runs (its own lock held, or the store's running lock whatever became of its
// own) would keep the write lock: refused at once, by name, nothing written. The starts held without the
// running lock are a start-up repair at work: there is nothing to cancel, and the answer says so. A record
// alone, once nobody holds a lock, refuses nothing.
TEST_F(BeginScanTest, RefusesWhileAnotherProcessRunsAScanOrRepairs) {
  const std::string elsewhere = "0b5c3d2e-1f00-4a00-8000-0000000000e1";
  store_scanning_scan(elsewhere, "2026-12-16T08:00:00+00:00");
  const std::filesystem::path root = folder_ / "tree";
  make_tree(root, 3, 10);
  const std::string db_path = state_->db_path;
  const std::pair<std::function<Result<FileLock>()>, std::string_view> cases[] = {
      {[&] { return lock_new_scan(db_path, elsewhere); }, kScanRunningElsewhere},
      {[&] { return try_lock_store_running(db_path); }, kScanRunningElsewhere},
      {[&] { return try_lock_store_starts(db_path); }, kRepairUnderWay},
  };
  for (const auto& [take, answer] : cases) {
    HeldElsewhere held(take);
    ASSERT_TRUE(held.taken());
    Result<ScanInfo> refused = begin_scan(local_request(root), state_);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), answer);
    Connection db = connect();
    EXPECT_EQ(load_recent_scans(db)->size(), 1u);
  }

  Result<ScanInfo> started = begin_scan(local_request(root), state_);
  ASSERT_TRUE(started) << started.error();
  wait_until_idle();
}

// A record that cannot be read is passed over by the list, but not by the look: neither the live scan's own
// record, damaged by another process, nor one beside it can hide that scan.
TEST_F(BeginScanTest, ADamagedRecordDoesNotHideAScanRunningElsewhere) {
  const std::string elsewhere = "0b5c3d2e-1f00-4a00-8000-0000000000e2";
  const std::string beside = "0b5c3d2e-1f00-4a00-8000-0000000000e3";
  const std::filesystem::path root = folder_ / "tree";
  make_tree(root, 1, 1);
  const std::string db_path = state_->db_path;
  for (const std::string& damaged : {beside, elsewhere}) {
    SCOPED_TRACE(damaged);
    store_scanning_scan(elsewhere, "2026-12-16T08:00:00+00:00");
    {
      Connection db = connect();
      auto insert = Statement::prepare(db, "INSERT OR REPLACE INTO scans VALUES('" + damaged +
                                               "','2026-12-16T09:00:00+00:00',CAST(x'7bff7d' AS TEXT))");
      ASSERT_TRUE(insert && insert->run());
    }
    HeldElsewhere held([&] { return lock_new_scan(db_path, elsewhere); });
    ASSERT_TRUE(held.taken());
    Result<ScanInfo> refused = begin_scan(local_request(root), state_);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), kScanRunningElsewhere);
  }
}

TEST_F(BeginScanTest, OfTwoStartsAtOnceExactlyOneSucceeds) {
  const std::filesystem::path root = folder_ / "tree";
  make_tree(root, 20, 10);
  // The workers are kept, not started, so the winner stays registered however fast its scan would be.
  std::mutex mutex;
  std::vector<std::function<void()>> workers;
  std::vector<Result<ScanInfo>> results;
  ScanJobSeams seams;
  seams.start_thread = [&](std::function<void()> body) {
    std::lock_guard<std::mutex> lock(mutex);
    workers.push_back(std::move(body));
  };
  std::atomic<bool> go = false;
  std::vector<std::thread> starters;
  for (int i = 0; i < 2; ++i) {
    starters.emplace_back([&] {
      while (!go) std::this_thread::yield();
      Result<ScanInfo> started = begin_scan(local_request(root), state_, seams);
      std::lock_guard<std::mutex> lock(mutex);
      results.push_back(std::move(started));
    });
  }
  go = true;
  for (auto& starter : starters) starter.join();
  ASSERT_EQ(results.size(), 2u);
  ASSERT_EQ(workers.size(), 1u);
  ASSERT_NE(results[0].ok(), results[1].ok());
  const Result<ScanInfo>& refused = results[0] ? results[1] : results[0];
  EXPECT_EQ(refused.error(), kScanAlreadyRunning);
  workers.front()();
  const Result<ScanInfo>& started = results[0] ? results[0] : results[1];
  EXPECT_EQ(stored_scan(started->id).status, "completed");
}

TEST_F(BeginScanTest, AWorkerThatCannotStartLeavesTheCoordinatorUsable) {
  const std::filesystem::path root = folder_ / "tree";
  make_tree(root, 2, 10);
  ScanJobSeams failing;
  failing.start_thread = [](std::function<void()>) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  Result<ScanInfo> refused = begin_scan(local_request(root), state_, failing);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with(kWorkerNotStarted)) << refused.error();

  Connection connection = connect();
  Result<std::vector<ScanInfo>> scans = load_recent_scans(connection);
  ASSERT_TRUE(scans) << scans.error();
  ASSERT_EQ(scans->size(), 1u);
  EXPECT_EQ(scans->front().status, "failed");
  EXPECT_EQ(scans->front().error, refused.error());

  Result<ScanInfo> started = begin_scan(local_request(root), state_);
  EXPECT_TRUE(started) << started.error();
}

TEST_F(BeginScanTest, ADatabaseErrorRegistersNothing) {
  AppState broken = make_app_state((folder_ / "missing" / "scans.db").string(), "");
  Result<ScanInfo> refused = begin_scan(local_request(folder_), broken);
  ASSERT_FALSE(refused);
  EXPECT_FALSE(refused.error().empty());
  Result<RunningScansLock> lock = broken->running_scans.lock();
  ASSERT_TRUE(lock);
  EXPECT_TRUE(lock->map().empty());
}

}  // namespace
}  // namespace kestova::testing
