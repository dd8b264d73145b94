#include <stdexcept>

#include <gtest/gtest.h>

#include "kestova/service/coordinator.h"
#include "kestova/store/browse.h"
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
  return [count, end](const ScanRequest&, const std::string&, const CancelFlag&, const ScanEventSink& sink,
                   const IdleCommit&) {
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
                   const ScanEventSink& sink, const IdleCommit& idle) {
    int events = 0;
    const ScanEventSink counting = [&](ScanEvent event) {
      if (++events == 40) {
        EXPECT_TRUE(cancel_scan(state_, scan_id));  // as the page would, mid-walk
      }
      return sink(std::move(event));
    };
    return run_scan_road(request, hosts, flag, counting, idle);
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
    seams.road = [&c](const ScanRequest&, const std::string&, const CancelFlag& flag, const ScanEventSink& sink,
                      const IdleCommit&) -> Status {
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
  constexpr int kBatch = static_cast<int>(kMaxPendingEvents) + 1;
  ScanJobSeams seams;
  seams.clock = [] { return MonotonicClock::time_point{}; };  // no time passes: only the count commits
  seams.road = file_road(kBatch + 44, [](const ScanEventSink&) -> Status { throw std::runtime_error("boom"); });
  const ScanInfo created = create_scan(seams, folder_);
  run_worker();
  const ScanInfo info = stored_scan(created.id);
  EXPECT_EQ(info.status, "failed");
  EXPECT_EQ(info.error, std::string(kScannerStoppedUnexpectedly));
  EXPECT_EQ(stored_node_count(created.id), 1u + kBatch);  // the root and the first batch; the rest rolled back
  wait_until_idle();
}

// What the page sees of a folder that is being filled: its children as of the last commit, which comes with
// the event after a full batch or after the interval, or when the road goes quiet.
TEST_F(ScanJobTest, CommitsWhenTheBatchIsFullOrTheIntervalHasPassed) {
  constexpr std::int64_t kBatch = static_cast<std::int64_t>(kMaxPendingEvents) + 1;
  MonotonicClock::time_point now{};
  std::string scan_id;
  std::vector<std::uint64_t> children_seen;
  std::vector<std::uint64_t> issues_seen;
  const auto children_of_root = [&] {
    Connection reader = connect();
    Result<BrowseResult> page = browse_folder(reader, scan_id, 0, "", 0, 500, "logical");
    EXPECT_TRUE(page) << page.error();
    return page ? page->totalChildren : 0;
  };
  ScanJobSeams seams;
  seams.clock = [&now] { return now; };
  seams.road = [&](const ScanRequest&, const std::string&, const CancelFlag&, const ScanEventSink& sink,
                   const IdleCommit& idle) -> Status {
    const auto send_files = [&](std::int64_t first, std::int64_t count) {
      for (std::int64_t i = 0; i < count; ++i) {
        if (!sink(NodeEvent{file_node(first + i, 1)})) return false;
      }
      return true;
    };
    if (!send_files(1, kBatch - 1)) return make_error("refused");
    children_seen.push_back(children_of_root());  // one event short of a batch: nothing committed yet
    if (!send_files(kBatch, 1)) return make_error("refused");
    children_seen.push_back(children_of_root());  // the full batch commits
    if (!sink(IssueEvent{"f1", "ioError", "bad"})) return make_error("refused");
    now += kCommitInterval - std::chrono::milliseconds(1);
    if (!send_files(kBatch + 1, 1)) return make_error("refused");
    children_seen.push_back(children_of_root());  // just short of the interval: not yet
    now += std::chrono::milliseconds(1);
    if (!send_files(kBatch + 2, 1)) return make_error("refused");
    children_seen.push_back(children_of_root());   // the interval: commits
    issues_seen.push_back(stored_scan(scan_id).issueCount);  // the ScanInfo is saved at each commit
    now -= 2 * kCommitInterval;                               // a clock that goes back counts as no time
    if (!send_files(kBatch + 3, 1)) return make_error("refused");
    children_seen.push_back(children_of_root());
    if (!idle()) return make_error("idle commit refused");
    children_seen.push_back(children_of_root());  // a road gone quiet: what is pending commits
    if (!idle()) return make_error("idle commit refused");  // nothing pending: nothing to do
    if (!sink(FinishedEvent{false})) return make_error("refused");
    return idle();  // after Finished the final commit is the job's
  };
  scan_id = create_scan(seams, folder_).id;
  run_worker();
  const auto batch = static_cast<std::uint64_t>(kBatch);
  EXPECT_EQ(children_seen, (std::vector<std::uint64_t>{0, batch, batch, batch + 2, batch + 2, batch + 3}));
  EXPECT_EQ(issues_seen, std::vector<std::uint64_t>{1});
  EXPECT_EQ(stored_node_count(scan_id), batch + 4);
  EXPECT_EQ(stored_scan(scan_id).status, "completed");
}

// A batch given up on a full disk takes its issue rows with it: the final record counts only those kept.
TEST_F(ScanJobTest, ABatchLostToAFullDiskLeavesTheIssueCountOfTheRowsKept) {
  FullDisk disk;
  ScanJobSeams seams;
  seams.clock = [] { return MonotonicClock::time_point{}; };  // no time passes: only the count commits
  constexpr int kSent = static_cast<int>(kMaxPendingEvents) + 45;
  seams.road = [&disk](const ScanRequest&, const std::string&, const CancelFlag&, const ScanEventSink& sink,
                   const IdleCommit&) {
    const auto send_issues = [&sink](int count) {
      Status sent;
      for (int i = 0; i < count && sent; ++i) sent = sink(IssueEvent{"f" + std::to_string(i), "ioError", "bad"});
      return sent;
    };
    if (Status sent = send_issues(kSent); !sent) return sent;  // the first batch commits
    disk.fill_after(0, true);                                  // the next one meets a full disk, once
    return send_issues(kSent);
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
  EXPECT_LT(rows, 2u * kSent);
  EXPECT_EQ(info.issueCount, rows);
  wait_until_idle();
}

// After its final commit the scan copies its journal back and empties it, as far as the other connections
// allow: beside an idle connection the -wal file is left empty; a reader that still holds an older snapshot
// keeps it, and the scan completes all the same, after a bounded wait.
TEST_F(ScanJobTest, AFinishedScanEmptiesItsJournalAsFarAsReadersAllow) {
  const std::filesystem::path root = folder_ / "tree";
  make_tree(root, 400, 10);
  for (const bool reader_holds_a_snapshot : {false, true}) {
    SCOPED_TRACE(reader_holds_a_snapshot ? "a reader holds an older snapshot" : "an idle connection");
    // In use beside the job, so that its close is not the last one (which would checkpoint on its own).
    Connection beside = connect();
    ASSERT_TRUE(execute_batch(beside, reader_holds_a_snapshot ? "BEGIN; SELECT COUNT(*) FROM scans;"
                                                              : "SELECT COUNT(*) FROM scans;"));
    const ScanInfo created = create_scan(ScanJobSeams{}, root);
    run_worker();
    EXPECT_EQ(stored_scan(created.id).status, "completed");
    const auto journal = std::filesystem::file_size(state_->db_path + "-wal");
    if (reader_holds_a_snapshot) {
      Result<ScanInfo> seen = load_scan(beside, created.id);
      EXPECT_FALSE(seen) << "the snapshot predates the scan";
      EXPECT_GT(journal, 0u);
      ASSERT_TRUE(execute_batch(beside, "COMMIT"));
    } else {
      EXPECT_EQ(journal, 0u);
    }
    wait_until_idle();
  }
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
