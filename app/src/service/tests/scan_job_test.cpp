#include <stdexcept>

#include <gtest/gtest.h>

#include "kestova/service/coordinator.h"
#include "kestova/store/database.h"
#include "tests/full_disk_vfs.h"
#include "tests/service_fixture.h"

namespace kestova::testing {
namespace {

class ScanJobTest : public ServiceTest {
 protected:
  // Creates the scan through begin_scan but keeps its worker body, to run it here on the test thread.
  ScanInfo create_scan(ScanJobSeams seams, const std::filesystem::path& root) {
    seams.start_thread = [this](std::function<void()> body) { worker_ = std::move(body); };
    Result<ScanInfo> started = begin_scan(local_request(root), state_, seams);
    EXPECT_TRUE(started) << started.error();
    return started ? *started : ScanInfo{};
  }
  void run_worker() {
    ASSERT_TRUE(worker_);
    worker_();
  }

  // Sum of the stored non-directory sizes and their count: what rebuilt totals must equal.
  std::pair<std::uint64_t, std::uint64_t> stored_file_totals(const std::string& scan_id) {
    Connection connection = connect();
    Result<Statement> query = Statement::prepare(
        connection, "SELECT COALESCE(SUM(CAST(logical AS INTEGER)),0),COUNT(*) FROM nodes "
                    "WHERE scan_id=?1 AND kind<>'directory'");
    EXPECT_TRUE(query);
    EXPECT_TRUE(query->bind_text(1, scan_id));
    Result<bool> row = query->step();
    EXPECT_TRUE(row && *row);
    return {static_cast<std::uint64_t>(query->column_int64(0)), static_cast<std::uint64_t>(query->column_int64(1))};
  }

  std::function<void()> worker_;
};

Node file_node(std::int64_t id, std::uint64_t bytes) {
  Node node;
  node.id = id;
  node.parentId = 0;
  node.name = "f" + std::to_string(id);
  node.path = node.name;
  node.kind = std::string(kKindFile);
  node.logicalBytes = bytes;
  node.allocatedBytes = bytes;
  node.files = 1;
  node.complete = true;
  return node;
}

// A road that sends `count` file nodes of 10 bytes each, then ends as `end` says.
ScanRoad file_road(int count, std::function<Status(const ScanEventSink&)> end) {
  return [count, end](const ScanRequest&, const std::string&, const CancelFlag&, const ScanEventSink& sink) {
    for (int i = 1; i <= count; ++i) {
      Status sent = sink(NodeEvent{file_node(i, 10)});
      if (!sent) return sent;
    }
    return end(sink);
  };
}

TEST_F(ScanJobTest, CancelInTheMiddleOfARealScanRebuildsTheTotals) {
  const std::filesystem::path root = folder_ / "tree";
  // More entries than the walk can run ahead of the writes, so the cancel lands mid-walk.
  make_tree(root, 1200, 100);
  std::string scan_id;
  ScanJobSeams seams;
  seams.road = [&](const ScanRequest& request, const std::string& hosts, const CancelFlag& flag,
                   const ScanEventSink& sink) {
    int events = 0;
    return run_scan_road(request, hosts, flag, [&](ScanEvent event) {
      if (++events == 40) {
        EXPECT_TRUE(cancel_scan(state_, scan_id));  // as the page would, mid-walk
      }
      return sink(std::move(event));
    });
  };
  scan_id = create_scan(seams, root).id;
  run_worker();

  const ScanInfo info = stored_scan(scan_id);
  EXPECT_EQ(info.status, "cancelled");
  EXPECT_FALSE(info.error);
  EXPECT_TRUE(info.finishedAt);
  const auto [bytes, files] = stored_file_totals(scan_id);
  EXPECT_GT(files, 0u);
  EXPECT_LT(files, 1200u);
  EXPECT_EQ(info.logicalBytes, std::to_string(bytes));
  EXPECT_EQ(info.files, files);
  EXPECT_EQ(info.entries, stored_node_count(scan_id));
  wait_until_idle();  // unregistered
}

TEST_F(ScanJobTest, EndRulesForRoadsThatDoNotFinish) {
  struct Case {
    const char* name;
    bool cancel;
    Status end;
    const char* status;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"error while cancelled", true, make_error("listing failed"), "cancelled", std::nullopt},
      {"error", false, make_error("listing failed"), "failed", "listing failed"},
      {"no Finished", false, Status(), "failed", std::string(kConnectionEndedEarly)},
      {"no Finished while cancelled", true, Status(), "cancelled", std::nullopt},
  };
  for (const Case& c : cases) {
    ScanJobSeams seams;
    seams.road = [&c](const ScanRequest&, const std::string&, const CancelFlag& flag,
                      const ScanEventSink& sink) -> Status {
      for (int i = 1; i <= 3; ++i) {
        Status sent = sink(NodeEvent{file_node(i, 10)});
        if (!sent) return sent;
      }
      if (!sink(ProgressEvent{4, 3, 1, 30, "f3"})) return make_error("progress refused");
      if (c.cancel) flag.set();
      return c.end;
    };
    const ScanInfo created = create_scan(seams, folder_);
    run_worker();
    const ScanInfo info = stored_scan(created.id);
    EXPECT_EQ(info.status, c.status) << c.name;
    EXPECT_EQ(info.error, c.error) << c.name;
    EXPECT_TRUE(info.finishedAt) << c.name;
    EXPECT_EQ(info.logicalBytes, "30") << c.name;  // rebuilt from the stored rows
    EXPECT_EQ(info.files, 3u) << c.name;
    EXPECT_EQ(info.entries, 4u) << c.name;
    EXPECT_EQ(info.currentPath, "f3") << c.name;  // kept from the last progress
  }
}

TEST_F(ScanJobTest, AFinishedStreamCompletesWithItsOwnTotals) {
  ScanJobSeams seams;
  seams.road = file_road(2, [](const ScanEventSink& sink) -> Status {
    Status sent = sink(ProgressEvent{3, 2, 1, 20, "f2"});
    if (!sent) return sent;
    return sink(FinishedEvent{false});
  });
  const ScanInfo created = create_scan(seams, folder_);
  run_worker();
  const ScanInfo info = stored_scan(created.id);
  EXPECT_EQ(info.status, "completed");
  EXPECT_FALSE(info.error);
  EXPECT_EQ(info.entries, 3u);
  EXPECT_EQ(info.directories, 0u);
  EXPECT_EQ(info.logicalBytes, "20");
  EXPECT_EQ(info.currentPath, "");
}

TEST_F(ScanJobTest, AnUnexpectedFailureKeepsOnlyWhatWasCommitted) {
  ScanJobSeams seams;
  seams.clock = [] { return MonotonicClock::time_point{}; };  // no time passes: only the count commits
  seams.road = file_road(300, [](const ScanEventSink&) -> Status { throw std::runtime_error("boom"); });
  const ScanInfo created = create_scan(seams, folder_);
  run_worker();
  const ScanInfo info = stored_scan(created.id);
  EXPECT_EQ(info.status, "failed");
  EXPECT_EQ(info.error, std::string(kScannerStoppedUnexpectedly));
  EXPECT_EQ(stored_node_count(created.id), 1u + 256u);  // the root and the first batch; the rest rolled back
  wait_until_idle();
}

TEST_F(ScanJobTest, CommitsOnTheTwoHundredFiftySixthEventOrAfterTheInterval) {
  MonotonicClock::time_point now{};
  std::string scan_id;
  std::vector<std::uint64_t> seen_by_reader;
  std::vector<std::uint64_t> issues_seen;
  ScanJobSeams seams;
  seams.clock = [&now] { return now; };
  seams.road = [&](const ScanRequest&, const std::string&, const CancelFlag&, const ScanEventSink& sink) -> Status {
    const auto send_files = [&](std::int64_t first, int count) {
      for (int i = 0; i < count; ++i) {
        if (!sink(NodeEvent{file_node(first + i, 1)})) return false;
      }
      return true;
    };
    if (!send_files(1, 255)) return make_error("refused");
    seen_by_reader.push_back(stored_node_count(scan_id));  // 255 pending: nothing committed yet
    if (!send_files(256, 1)) return make_error("refused");
    seen_by_reader.push_back(stored_node_count(scan_id));  // the 256th commits
    if (!sink(IssueEvent{"f1", "ioError", "bad"})) return make_error("refused");
    now += std::chrono::milliseconds(249);
    if (!send_files(257, 1)) return make_error("refused");
    seen_by_reader.push_back(stored_node_count(scan_id));  // 249 ms: not yet
    now += std::chrono::milliseconds(1);
    if (!send_files(258, 1)) return make_error("refused");
    seen_by_reader.push_back(stored_node_count(scan_id));  // 250 ms: commits
    issues_seen.push_back(stored_scan(scan_id).issueCount);  // the ScanInfo is saved at each commit
    now -= std::chrono::milliseconds(500);                   // a clock that goes back counts as no time
    if (!send_files(259, 1)) return make_error("refused");
    seen_by_reader.push_back(stored_node_count(scan_id));
    return sink(FinishedEvent{false});
  };
  scan_id = create_scan(seams, folder_).id;
  run_worker();
  EXPECT_EQ(seen_by_reader, (std::vector<std::uint64_t>{1, 257, 257, 259, 259}));
  EXPECT_EQ(issues_seen, std::vector<std::uint64_t>{1});
  EXPECT_EQ(stored_node_count(scan_id), 260u);
  EXPECT_EQ(stored_scan(scan_id).status, "completed");
}

// A batch given up on a full disk takes its issue rows with it: the final record counts only those kept.
TEST_F(ScanJobTest, ABatchLostToAFullDiskLeavesTheIssueCountOfTheRowsKept) {
  FullDisk disk;
  ScanJobSeams seams;
  seams.clock = [] { return MonotonicClock::time_point{}; };  // no time passes: only the count commits
  seams.road = [&disk](const ScanRequest&, const std::string&, const CancelFlag&, const ScanEventSink& sink) {
    const auto send_issues = [&sink](int count) {
      Status sent;
      for (int i = 0; i < count && sent; ++i) sent = sink(IssueEvent{"f" + std::to_string(i), "ioError", "bad"});
      return sent;
    };
    if (Status sent = send_issues(300); !sent) return sent;  // the first batch commits
    disk.fill_after(0, true);                                // the next one meets a full disk, once
    return send_issues(300);
  };
  const ScanInfo created = create_scan(seams, folder_);
  run_worker();
  EXPECT_TRUE(disk.failed_a_write());
  const ScanInfo info = stored_scan(created.id);
  EXPECT_EQ(info.status, "failed");
  EXPECT_EQ(info.error, "database or disk is full");
  Connection reader = connect();
  std::uint64_t rows = 0;
  for (std::uint32_t offset = 0;; offset += 500) {
    auto page = load_issues(reader, created.id, offset, 500);
    ASSERT_TRUE(page) << page.error();
    if (page->empty()) break;
    rows += page->size();
  }
  EXPECT_GT(rows, 0u);
  EXPECT_LT(rows, 600u);
  EXPECT_EQ(info.issueCount, rows);
  wait_until_idle();
}

TEST_F(ScanJobTest, AnSshScanWhoseRequestFailsTheSessionChecksEndsFailed) {
  Result<ScanInfo> started = begin_scan({"ssh", "/srv", "bad host", 22, "ada", {}, "linux"}, state_);
  ASSERT_TRUE(started) << started.error();
  wait_until_idle();
  const ScanInfo info = stored_scan(started->id);
  EXPECT_EQ(info.status, "failed");
  EXPECT_EQ(info.error, "Use a hostname or IP address without shell characters, spaces, or a username.");
  EXPECT_EQ(info.rootName, "srv");
}

}  // namespace
}  // namespace kestova::testing
