/*
 * Checks the store's functions against real database files, mostly through the fixture's
 * connection db_. Tests write with the save functions, then compare what the load functions decode
 * from info with the plain columns read through raw SQL, because an upsert replaces only some of
 * them. Later tests open further connections to check isolation, reuse of statements after an
 * error, failed opens and read-only opens. There the order of commits and closes matters, since it
 * decides what a second connection can see and whether a -wal file exists.
 */
#include "kestova/store/database.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "kestova/store/kept_statements.h"
#include "store_fixture.h"

namespace kestova {
namespace {

using testing::make_node;
using testing::make_scan;

class Database : public testing::StoreFixture {
 protected:
  // The text columns of the first row, up to the first column that is not text.
  std::vector<std::string> row(const std::string& sql) {
    auto query = Statement::prepare(db_, sql);
    EXPECT_TRUE(query) << query.error();
    auto stepped = query->step();
    EXPECT_TRUE(stepped && *stepped) << sql;
    std::vector<std::string> values;
    for (int column = 0;; ++column) {
      auto text = query->column_text(column);
      // This is the loop's only exit, so a NULL or an integer column cuts the row short; queries
      // cast or coalesce such columns to text.
      if (!text) break;
      values.emplace_back(*text);
    }
    return values;
  }
  // A failed ASSERT here returns from this helper only; the calling test records the failure and
  // runs on.
  void exec(std::string_view sql) { ASSERT_TRUE(execute_batch(db_, sql)) << sql; }
};

TEST_F(Database, SchemaIsStoredAsWrittenAndTheJournalIsWal) {
  // Within a parent, known sizes come before absent ones. Length before text makes decimal strings
  // sort by value: "1000" precedes "9", which plain text order would reverse.
  EXPECT_EQ(row("SELECT sql FROM sqlite_master WHERE name='nodes_allocated'").at(0),
            "CREATE INDEX nodes_allocated ON nodes(scan_id,parent_id,(allocated IS NULL),length(allocated) "
            "DESC,allocated DESC,name COLLATE NOCASE,id)");
  EXPECT_EQ(row("SELECT sql FROM sqlite_master WHERE name='scans'").at(0),
            "CREATE TABLE scans(id TEXT PRIMARY KEY,started TEXT NOT NULL,info TEXT NOT NULL)");
  // Ordering by rowid lists the objects as they were created; the autoindex entries are the ones
  // SQLite adds for the primary keys.
  EXPECT_EQ(row("SELECT group_concat(name,' ') FROM (SELECT name FROM sqlite_master ORDER BY rowid)").at(0),
            "scans sqlite_autoindex_scans_1 nodes sqlite_autoindex_nodes_1 nodes_parent nodes_logical "
            "nodes_allocated issues issues_scan");
  EXPECT_EQ(row("PRAGMA journal_mode").at(0), "wal");
  EXPECT_TRUE(apply_schema(db_)) << "the batch runs again on an existing file";
  EXPECT_EQ(kSchemaSql.substr(0, 66), "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;\n        CREATE");
}

TEST_F(Database, ScanSaveKeepsTheFirstStartedAndLoadsBack) {
  ScanInfo scan = make_scan("a", "2026-01-01T00:00:00+00:00");
  ASSERT_TRUE(save_scan(db_, scan));
  // The new start time reaches info but not the started column, so the column check expects 2026
  // while the loaded scan equals the 2030 one.
  scan.startedAt = "2030-01-01T00:00:00+00:00";
  scan.status = "completed";
  ASSERT_TRUE(save_scan(db_, scan));
  EXPECT_EQ(row("SELECT started FROM scans WHERE id='a'").at(0), "2026-01-01T00:00:00+00:00");
  auto loaded = load_scan(db_, "a");
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(*loaded, scan);
  auto missing = load_scan(db_, "b");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "This scan could not be found.");
}

TEST_F(Database, RecentScansAreTheHundredNewestAndOneBadRowFailsTheList) {
  for (int i = 0; i < 101; ++i) {
    char started[32];
    // Minutes and seconds come from i, so text order is time order: scan100 starts at 00:01:40.
    // With 101 scans and a limit of 100, scan0 drops out and scan1 is last.
    std::snprintf(started, sizeof started, "2026-01-01T00:%02d:%02d+00:00", i / 60, i % 60);
    ASSERT_TRUE(save_scan(db_, make_scan("scan" + std::to_string(i), started)));
  }
  auto recent = load_recent_scans(db_);
  ASSERT_TRUE(recent) << recent.error();
  ASSERT_EQ(recent->size(), 100u);
  EXPECT_EQ(recent->front().id, "scan100");
  EXPECT_EQ(recent->back().id, "scan1");

  // The cut-off JSON is six characters long, hence column 6 in the error; scan50 lies well inside
  // the hundred newest.
  exec("UPDATE scans SET info='{\"id\":' WHERE id='scan50'");
  auto broken = load_recent_scans(db_);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "EOF while parsing a value at line 1 column 6");
}

TEST_F(Database, NodeUpsertKeepsFirstPlainColumnsAndReplacesSizesAndInfo) {
  NodeInfo node = make_node(4, 0, "first", "file", "10", "4096");
  ASSERT_TRUE(save_node(db_, "s", node));
  node.name = "second";
  node.kind = "directory";
  node.logicalBytes = "20";
  node.allocatedBytes.reset();
  ASSERT_TRUE(save_node(db_, "s", node));
  // The plain columns keep "first" and "file" although the loaded node below says "second" and
  // "directory", because loading reads info.
  EXPECT_EQ(row("SELECT name,path,kind,logical,coalesce(allocated,'NULL'),CAST(parent_id AS TEXT) FROM nodes "
                "WHERE scan_id='s' AND id=4"),
            (std::vector<std::string>{"first", "first", "file", "20", "NULL", "0"}));
  auto loaded = load_node(db_, "s", 4);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(*loaded, node);
  auto missing = load_node(db_, "s", 5);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "This folder is not available yet.");
  // Both saves used the key (s, 4), so one row exists; the root check is false because no node 0
  // was stored for this scan.
  EXPECT_EQ(*query_count(db_, kCountScanNodesSql, "s"), 1u);
  EXPECT_FALSE(*root_node_stored(db_, "s"));

  // An empty view without storage is still the empty text, not NULL.
  ASSERT_TRUE(save_node(db_, std::string_view(), make_node(0, std::nullopt, "r", "directory", "0", "0")));
  EXPECT_TRUE(*root_node_stored(db_, ""));
}

TEST_F(Database, IssuePagesClampTheLimitAndKeepInsertionOrder) {
  for (int i = 0; i < 600; ++i) {
    ASSERT_TRUE(add_issue(db_, "s", IssueInfo{"p" + std::to_string(i), "ioError", "m"}));
  }
  // Inserted last under another scan, this issue would show up at offset 600 if the page query did
  // not filter by scan.
  ASSERT_TRUE(add_issue(db_, "other", IssueInfo{"x", "ioError", "m"}));
  struct Case {
    std::uint32_t offset, limit;
    std::size_t size;
    std::string first;
  };
  // Limits are clamped to 1 through 500, so 0 yields one row and the largest value yields 500. An
  // offset past the last issue, p599, gives an empty page rather than an error.
  const Case cases[] = {
      {0, 0, 1, "p0"}, {0, 499, 499, "p0"}, {0, 500, 500, "p0"}, {10, 4294967295u, 500, "p10"},
      {599, 5, 1, "p599"}, {600, 5, 0, ""}, {4294967295u, 1, 0, ""},
  };
  for (const auto& c : cases) {
    auto page = load_issues(db_, "s", c.offset, c.limit);
    ASSERT_TRUE(page) << page.error();
    ASSERT_EQ(page->size(), c.size) << c.offset << "/" << c.limit;
    if (c.size > 0) {
      EXPECT_EQ(page->front().path, c.first);
    }
  }
}

TEST_F(Database, AReaderSeesTheLastCommitWhileAWriteTransactionIsOpen) {
  ASSERT_TRUE(save_scan(db_, make_scan("committed")));
  exec(kBeginImmediate);
  ASSERT_TRUE(save_scan(db_, make_scan("pending")));
  // A second connection is needed, since db_ would see its own uncommitted row.
  Connection reader = connect();
  EXPECT_TRUE(load_scan(reader, "committed"));
  EXPECT_FALSE(load_scan(reader, "pending"));
  // Commits "pending" and opens the next write transaction at once, so the reader must find the
  // row while a writer is active again.
  exec(kCommitBeginImmediate);
  EXPECT_TRUE(load_scan(reader, "pending"));
  exec(kCommit);
}

TEST_F(Database, KeptStatementsWriteTheSameRowsAndRecoverAfterAFailure) {
  // The trigger gives an insert that fails on demand, and its message comes back as the error
  // text.
  exec("CREATE TRIGGER refuse BEFORE INSERT ON nodes WHEN NEW.name='bad' BEGIN SELECT RAISE(ABORT,'refused'); END");
  auto kept = keep_scan_statements(db_);
  ASSERT_TRUE(kept) << kept.error();
  NodeInfo node = make_node(1, 0, "kept", "file", "5", std::nullopt);
  ASSERT_TRUE(save_node(*kept, "s", node));
  auto refused = save_node(*kept, "s", make_node(2, 0, "bad", "file", "1", "1"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "refused");
  node.logicalBytes = "6";
  node.name = "renamed";
  ASSERT_TRUE(save_node(*kept, "s", node)) << "reset and unbound after the failure";
  ASSERT_TRUE(add_issue(*kept, "s", IssueInfo{"kept", "ioError", "m"}));
  // The name column still holds the first value after the upsert, while the node loaded from info
  // carries "renamed" and size 6.
  EXPECT_EQ(row("SELECT name,logical,info FROM nodes WHERE id=1").at(0), "kept");
  EXPECT_EQ(*load_node(db_, "s", 1), node);
  EXPECT_EQ(load_issues(db_, "s", 0, 10)->at(0).path, "kept");
  EXPECT_EQ(*query_count(db_, kCountScanNodesSql, "s"), 1u);
}

TEST_F(Database, OpenFailsWithTheEngineTextInAMissingFolder) {
  auto missing = open_store(path("missing/scans.db"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "unable to open database file");
  // The explicit length keeps the NUL and the "b" in the path; a plain C string would end after
  // "a".
  EXPECT_FALSE(open_store(std::string("a\0b", 3)));
}

// Read-only is the open for a disk too full for the journal's companion files: it reads the file as it stands
// under any folder name (a query or fragment mark, an escape, a leading "//"), leaves no file behind and writes
// nothing.
TEST_F(Database, AReadOnlyOpenReadsTheFileAsItStandsUnderAnyFolderName) {
  const std::string prefixes[] = {"", "/"};
  const std::string folders[] = {"plain", "a?immutable=0&b", "c#d", "e%41f", "g h", "\xc3\xa9"};
  for (const std::string& prefix : prefixes) {
    for (const std::string& folder : folders) {
      // The prefix length, 0 or 1, keeps the folder names of the two passes apart; otherwise mkdir
      // would fail on the second pass.
      const std::string where = path(folder + std::to_string(prefix.size()));
      const std::string db_path = prefix + where + "/scans.db";
      ASSERT_EQ(::mkdir(where.c_str(), 0700), 0) << db_path;
      {
        // The writer must leave scope before the read-only open, so that the file is read with no
        // other connection on it.
        auto writer = open_store(db_path);
        ASSERT_TRUE(writer && apply_schema(*writer)) << db_path;
        ASSERT_TRUE(save_scan(*writer, make_scan(folder)));
      }
      auto reader = open_store(db_path, StoreAccess::read_only);
      ASSERT_TRUE(reader) << reader.error();
      EXPECT_EQ(load_scan(*reader, folder)->id, folder) << db_path;
      auto refused = save_scan(*reader, make_scan("new"));
      ASSERT_FALSE(refused) << db_path;
      EXPECT_EQ(refused.error(), "attempt to write a readonly database");
      reader->close();
      for (const char* companion : {"-wal", "-shm"}) {
        EXPECT_NE(::access((db_path + companion).c_str(), F_OK), 0) << db_path << companion;
      }
    }
  }
  // A read-only open of a missing file fails and must not create the folder either.
  EXPECT_FALSE(open_store(path("none/scans.db"), StoreAccess::read_only));
  EXPECT_NE(::access(path("none").c_str(), F_OK), 0);
}

// Space was freed and another process writes again: its -wal file holds commits that the file alone does not
// show yet, so a read-only open reads through the journal like any reader.
TEST_F(Database, AReadOnlyOpenSeesTheCommitsOfAWriterThatStartedSince) {
  ASSERT_TRUE(save_scan(db_, make_scan("before")));
  // Closing the only connection folds the journal into the file and removes -wal, which the next
  // check confirms before a new writer starts.
  db_.close();
  ASSERT_NE(::access((db_path_ + "-wal").c_str(), F_OK), 0);
  // This connection stays open to the end of the test; closing it earlier would move "after" into
  // the main file and the read would prove nothing about the journal.
  Connection writer = connect();
  ASSERT_TRUE(save_scan(writer, make_scan("after")));
  auto reader = open_store(db_path_, StoreAccess::read_only);
  ASSERT_TRUE(reader) << reader.error();
  EXPECT_EQ(load_scan(*reader, "before")->id, "before");
  auto after = load_scan(*reader, "after");
  ASSERT_TRUE(after) << after.error();
  EXPECT_EQ(after->id, "after");
}

}  // namespace
}  // namespace kestova
