/*
 * Gives each test its own temporary folder with a database inside, and takes both away afterwards.
 * SetUp builds the state and applies the schema before a test body runs; the record helpers then
 * each open a fresh connection through connect(), so they read what is committed rather than a
 * worker's pending writes. TearDown waits for the workers before it deletes the folder they write
 * to.
 */
#include "tests/service_fixture.h"

#include "kestova/store/scan_lock.h"

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "kestova/store/database.h"

namespace kestova::testing {

void ServiceTest::SetUp() {
  std::random_device seed;
  folder_ = std::filesystem::temp_directory_path() / ("kestova-service-" + std::to_string(seed()));
  std::filesystem::create_directories(folder_ / "data");
  state_ = make_app_state((folder_ / "data" / "scans.db").string(), (folder_ / "data" / "known_hosts").string());
  Connection connection = connect();
  ASSERT_TRUE(apply_schema(connection));
}

void ServiceTest::TearDown() {
  wait_until_idle();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

Connection ServiceTest::connect() const {
  Result<Connection> connection = open_store(state_->db_path);
  EXPECT_TRUE(connection) << connection.error();
  // A helper that returns a value cannot use ASSERT_TRUE, so a failed open is recorded and the
  // caller goes on with an empty Connection.
  return connection ? std::move(*connection) : Connection();
}

ScanInfo ServiceTest::stored_scan(const std::string& scan_id) const {
  Connection connection = connect();
  Result<ScanInfo> info = load_scan(connection, scan_id);
  EXPECT_TRUE(info) << info.error();
  return info ? *info : ScanInfo{};
}

void ServiceTest::leave_dead_lock(const std::string& scan_id) const {
  auto lock = FileLock::try_lock(*scan_lock_path(state_->db_path, scan_id), true);
  ASSERT_TRUE(lock && lock->taken());
}

void ServiceTest::store_scanning_scan(const std::string& scan_id, const std::string& started) const {
  ScanInfo scan;
  scan.id = scan_id;
  scan.source = local_request(folder_);
  scan.status = "scanning";
  scan.startedAt = started;
  scan.rootName = "elsewhere";
  scan.logicalBytes = "5";
  scan.files = 1;
  Connection connection = connect();
  ASSERT_TRUE(save_scan(connection, scan));
}

std::uint64_t ServiceTest::stored_node_count(const std::string& scan_id) const {
  Connection connection = connect();
  Result<std::uint64_t> count = query_count(connection, kCountScanNodesSql, scan_id);
  EXPECT_TRUE(count) << count.error();
  return count ? *count : 0;
}

void ServiceTest::wait_until_idle() const {
  // TearDown also runs after a SetUp that failed early, when there may be no state yet.
  if (!state_) return;
  // 6000 rounds of 10 ms: gives up after about a minute.
  for (int attempt = 0; attempt < 6000; ++attempt) {
    {
      Result<RunningScansLock> lock = state_->running_scans.lock();
      if (!lock || lock->map().empty()) return;
    }
    // Sleeps outside the block above, with the lock released, so that a worker can take it to
    // unregister.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "a scan worker did not end";
}

void ServiceTest::make_tree(const std::filesystem::path& dir, int count, std::size_t bytes) {
  const std::string content(bytes, 'x');
  for (int i = 0; i < count; ++i) {
    // 4 and 3 share no factor, so twelve files fill twelve different folders; file 13 joins file 1
    // in d1/e1.
    const std::filesystem::path folder = dir / ("d" + std::to_string(i % 4)) / ("e" + std::to_string(i % 3));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / ("f" + std::to_string(i))) << content;
  }
}

ScanRequest ServiceTest::local_request(const std::filesystem::path& root) const {
  ScanRequest request;
  request.kind = "local";
  request.root = root.string();
  return request;
}

}  // namespace kestova::testing
