/*
 * Tests the export of one scan from the database to a JSON report file. The fixture saves a small
 * finished scan beside a node of a second scan, and the tests export it, read the file back and
 * list what is left in the folder. They cover the exact byte layout, the partial flag, refused
 * paths, failures at each file step and exporting during another connection's write transaction. A
 * failed or stopped export must leave the old report as it was and no temporary file behind.
 */
#include "kestova/store/scan_export.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "export_faults.h"
#include "kestova/store/database.h"
#include "kestova/store/record_json.h"
#include "store_fixture.h"

namespace kestova {
namespace {

using testing::make_node;
using testing::make_scan;
using testing::read_file;
using testing::write_file;

class ScanExport : public testing::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    scan_ = make_scan("s1", "2026-12-16T08:00:00+00:00");
    scan_.status = "completed";
    scan_.finishedAt = "2026-12-16T08:01:00+00:00";
    scan_.entries = 2;
    scan_.files = 1;
    scan_.logicalBytes = "5";
    // The expected source object in the layout test has no username or keyPath, so this value
    // would show up there if the export copied the whole request.
    scan_.source.username = "never-written";
    ASSERT_TRUE(save_scan(db_, scan_));
    // Node 1 is saved before node 0, so the report has the right order only if the export sorts by
    // id. The quote in the name must also come out escaped.
    ASSERT_TRUE(save_node(db_, "s1", make_node(1, 0, "b\"x", "file", "5", std::nullopt)));
    ASSERT_TRUE(save_node(db_, "s1", make_node(0, std::nullopt, "data", "directory", "5", std::nullopt)));
    // Belongs to another scan and must not appear in the report of s1.
    ASSERT_TRUE(save_node(db_, "s2", make_node(0, std::nullopt, "other", "directory", "0", "0")));
  }

  // Exports s1 by the database path while db_ stays open; a fault other than None makes the named
  // file step fail.
  Status export_to(const std::string& destination, detail::ExportFault fault = detail::ExportFault::None) {
    return detail::write_scan_export_with_fault(db_path_, "s1", destination, fault);
  }

  // The names in the fixture folder other than the database's own files.
  std::vector<std::string> leftovers() {
    std::vector<std::string> names;
    DIR* folder = ::opendir(folder_.c_str());
    while (dirent* entry = ::readdir(folder)) {
      const std::string name = entry->d_name;
      // The prefix test also drops the -wal and -shm companions that exist while db_ is open.
      if (name != "." && name != ".." && name.rfind("scans.db", 0) != 0) names.push_back(name);
    }
    ::closedir(folder);
    // readdir gives names in no fixed order, so they are sorted before being compared with a list.
    std::sort(names.begin(), names.end());
    return names;
  }

  ScanInfo scan_;
};

TEST_F(ScanExport, WritesTheExactLayoutWithASortedHeader) {
  // The upper-case ending is accepted, and the file keeps the name as given.
  ASSERT_TRUE(export_to(path("report.JSON")));
  const std::string report = read_file(path("report.JSON"));
  const std::string cutoff_key = "\"observationCutoff\":\"";
  // The cutoff differs on every run, so it is cut out of the report and put into the expected
  // text. Only its UTC offset, the last six characters, is checked on its own.
  const auto cutoff_at = report.find(cutoff_key) + cutoff_key.size();
  const std::string cutoff = report.substr(cutoff_at, report.find('"', cutoff_at) - cutoff_at);
  EXPECT_EQ(cutoff.substr(cutoff.size() - 6), "+00:00") << cutoff;

  const std::string expected =
      R"({"application":"Kestova","applicationVersion":"0.2.0","error":null,)"
      R"("finishedAt":"2026-12-16T08:01:00+00:00","isPartial":false,"measurementPolicy":{)"
      R"("allocated":"Reported allocated bytes; hard links attributed to first observed path when identity available",)"
      R"("cloudFiles":"Metadata only; no content hydration","consistency":"Observation over time; not a filesystem snapshot",)"
      R"("linkTraversal":"Do not follow links or junctions","logical":"Sum of file lengths per discovered path",)"
      R"("null":"Measurement unavailable","units":"bytes as decimal strings"},"observationCutoff":")" +
      cutoff +
      R"(","scanId":"s1","scanStatus":"completed","schemaVersion":"1.0",)"
      R"("source":{"host":null,"kind":"local","platform":null,"port":null,"root":"/data"},)"
      R"("startedAt":"2026-12-16T08:00:00+00:00","totals":{"allocatedBytes":null,"directories":0,"entries":2,)"
      R"("files":1,"issueCount":0,"logicalBytes":"5"},"nodes":[)" +
      node_info_to_json(make_node(0, std::nullopt, "data", "directory", "5", std::nullopt)) + "," +
      node_info_to_json(make_node(1, 0, "b\"x", "file", "5", std::nullopt)) + "],\"issues\":[]}\n";
  EXPECT_EQ(report, expected);

  // The header's keys are in byte order when a sorted map writes them back the same way.
  nlohmann::json parsed = nlohmann::json::parse(report);
  // With both lists removed, only the header is left, and nlohmann::json keeps object keys sorted
  // when it writes them.
  parsed.erase("nodes");
  parsed.erase("issues");
  const std::string header = parsed.dump();
  // The last character is left out because the dumped header closes with a brace where the report
  // goes on with a comma and the nodes.
  EXPECT_EQ(report.substr(0, header.size() - 1), header.substr(0, header.size() - 1));
  EXPECT_EQ(leftovers(), std::vector<std::string>{"report.JSON"});
}

TEST_F(ScanExport, IsPartialUnlessCompletedWithoutIssues) {
  struct Case {
    std::string status;
    std::uint64_t issues;
    bool partial;
  };
  // All three cases are partial; the finished scan without issues, which is not, is covered by the
  // layout test.
  for (const Case& c : {Case{"completed", 1, true}, Case{"cancelled", 0, true}, Case{"failed", 0, true}}) {
    scan_.status = c.status;
    scan_.issueCount = c.issues;
    ASSERT_TRUE(save_scan(db_, scan_));
    ASSERT_TRUE(add_issue(db_, "s1", IssueInfo{"b", "ioError", "m"}));
    ASSERT_TRUE(export_to(path("r.json")));
    auto report = nlohmann::json::parse(read_file(path("r.json")));
    EXPECT_EQ(report["isPartial"], c.partial) << c.status;
    EXPECT_EQ(report["scanStatus"], c.status);
  }
  // Each pass added one issue to the same scan, so the last report holds three. Saving the scan
  // again must therefore keep its issues.
  EXPECT_EQ(nlohmann::json::parse(read_file(path("r.json")))["issues"].size(), 3u);
}

TEST_F(ScanExport, PathAndScanChecksComeFirstAndLeaveNoTrace) {
  struct Case {
    std::string destination;
    std::string error;
  };
  // The NUL case passes the length 13, one NUL plus the 12 characters of "/report.json", because a
  // plain C string would end at the NUL and be empty.
  const Case cases[] = {
      {"report.json", "Choose a full destination path."},
      {"", "Choose a full destination path."},
      {path(".json"), "Choose a filename ending in .json."},
      {path("report"), "Choose a filename ending in .json."},
      {path("report.json.txt"), "Choose a filename ending in .json."},
      {"/", "Choose a filename ending in .json."},
      {path("victim") + std::string("\0/report.json", 13), "Choose a full destination path."},
  };
  for (const auto& c : cases) {
    // A database that cannot be opened shows that the path is refused before any open.
    auto refused = write_scan_export(path("missing/scans.db"), "s1", c.destination);
    ASSERT_FALSE(refused) << c.destination;
    EXPECT_EQ(refused.error(), c.error) << c.destination;
  }
  // A NUL would cut the path short at the system's calls: nothing is written to the shorter path either.
  EXPECT_FALSE(export_to(path("victim") + std::string("\0/report.json", 13)));
  EXPECT_FALSE(std::filesystem::exists(path("victim")));
  // The destination is valid here, so the lookup of the scan is what fails.
  auto unknown = write_scan_export(db_path_, "nope", path("r.json"));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "This scan could not be found.");
  auto no_folder = export_to(path("missing/r.json"));
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error(), "Cannot create the export: No such file or directory (os error 2)");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(ScanExport, EveryFailedFileStepKeepsTheOldReportAndRemovesTheTemporaryFile) {
  using detail::ExportFault;
  const std::string destination = path("r.json");
  write_file(destination, "old report");
  const std::string io_error = "Input/output error (os error 5)";
  // Only a failed replace says that an existing report was preserved; write and sync failures give
  // the bare system error.
  const std::pair<ExportFault, std::string> cases[] = {
      {ExportFault::Write, io_error},
      {ExportFault::Sync, io_error},
      {ExportFault::Replace, "Could not finish the export; any existing report was preserved: " + io_error},
  };
  for (const auto& [fault, error] : cases) {
    auto failed = export_to(destination, fault);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), error);
    EXPECT_EQ(read_file(destination), "old report");
    EXPECT_EQ(leftovers(), std::vector<std::string>{"r.json"});
  }
  // Stopped by the window's close after its temporary file was made: that file is gone again.
  ExportWatch closing;
  // Stopped before the call, so the result does not depend on timing between threads.
  closing.stop();
  auto stopped = write_scan_export(db_path_, "s1", destination, StoreAccess::read_write, &closing);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), kExportStopped);
  EXPECT_EQ(read_file(destination), "old report");
  EXPECT_EQ(leftovers(), std::vector<std::string>{"r.json"});
  EXPECT_EQ(closing.temporary(), std::nullopt);
  // A real failed replace: a folder holds the destination name.
  ASSERT_EQ(::mkdir(path("taken.json").c_str(), 0700), 0);
  write_file(path("taken.json/inside"), "kept");
  auto onto_folder = export_to(path("taken.json"));
  ASSERT_FALSE(onto_folder);
  EXPECT_EQ(onto_folder.error(), "Could not finish the export; any existing report was preserved: Is a directory (os error 21)");
  EXPECT_EQ(read_file(path("taken.json/inside")), "kept");
  EXPECT_EQ(leftovers(), (std::vector<std::string>{"r.json", "taken.json"}));

  ASSERT_TRUE(export_to(destination));
  EXPECT_NE(read_file(destination), "old report") << "a successful export replaces the whole file";
}

TEST_F(ScanExport, ASnapshotOfWhatWasCommittedWhileAnotherConnectionWrites) {
  ScanInfo running = scan_;
  running.status = "scanning";
  ASSERT_TRUE(save_scan(db_, running));
  ASSERT_TRUE(execute_batch(db_, kBeginImmediate));
  // Enough committed rows to pass through the write buffer many times.
  for (int id = 2; id < 400; ++id) ASSERT_TRUE(save_node(db_, "s1", make_node(id, 0, std::string(100, 'n'), "file", "1", "1")));
  // Commits those rows and opens the next write transaction in one batch, so db_ is inside a
  // transaction while the export reads.
  ASSERT_TRUE(execute_batch(db_, kCommitBeginImmediate));
  ASSERT_TRUE(save_node(db_, "s1", make_node(400, 0, "uncommitted", "file", "1", "1")));

  ASSERT_TRUE(export_to(path("live.json")));
  auto report = nlohmann::json::parse(read_file(path("live.json")));
  EXPECT_EQ(report["scanStatus"], "scanning");
  // Nodes 0 and 1 from SetUp and the 398 committed here make 400, so index 399 holds id 399. Read
  // through db_ itself, node 400 would have been the 401st.
  ASSERT_EQ(report["nodes"].size(), 400u);
  EXPECT_EQ(report["nodes"][399]["id"], 399) << "in id order, without the uncommitted node";
  ASSERT_TRUE(execute_batch(db_, kCommit));
}

}  // namespace
}  // namespace kestova
