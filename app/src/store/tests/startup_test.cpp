#include "kestova/store/startup.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "kestova/store/database.h"
#include "kestova/store/repair.h"
#include "kestova/store/scan_lock.h"
#include "kestova/store/scan_problems.h"
#include "store_fixture.h"

namespace kestova {
namespace {

// Sets or unsets variables for one test and puts the old values back.
class ScopedEnvironment {
 public:
  void set(const char* name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    apply(name, value);
  }
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first, it->second);
  }

 private:
  static void apply(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

class Startup : public testing::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    environment_.set("XDG_DATA_HOME", path("xdg"));
    environment_.set("KESTOVA_DATA_DIR", std::nullopt);
  }
  ScopedEnvironment environment_;
};

unsigned mode_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST_F(Startup, CreatesThePrivateDataFolderAndRepairsOnTheWay) {
  const std::string data = path("xdg/com.tolvane.kestova");
  auto paths = prepare_store();
  ASSERT_TRUE(paths) << paths.error();
  EXPECT_EQ(paths->db_path, data + "/scans.db");
  EXPECT_EQ(paths->known_hosts_path, data + "/known_hosts");
  EXPECT_EQ(mode_of(path("xdg")), 0700u);
  EXPECT_EQ(mode_of(data), 0700u);

  auto db = open_store(paths->db_path);
  ASSERT_TRUE(save_scan(*db, testing::make_scan("interrupted")));
  db->close();
  ASSERT_TRUE(prepare_store());
  db = open_store(paths->db_path);
  EXPECT_EQ(load_scan(*db, "interrupted")->error, std::string(kInterruptedScanMessage));
}

// A scan whose lock another open file holds is being run by a live process: start-up leaves it "scanning"
// and repairs it only once the lock is free (the kernel frees it when that process dies).
TEST_F(Startup, AScanWhoseLockIsHeldIsNotRepaired) {
  environment_.set("KESTOVA_DATA_DIR", path("data"));
  auto paths = prepare_store();
  ASSERT_TRUE(paths) << paths.error();
  const std::string live = "0b5c3d2e-1f00-4a00-8000-00000000000a";
  auto held = lock_new_scan(paths->db_path, live);
  ASSERT_TRUE(held) << held.error();
  {
    auto db = open_store(paths->db_path);
    ASSERT_TRUE(save_scan(*db, testing::make_scan(live)));
  }
  ASSERT_TRUE(prepare_store());
  auto db = open_store(paths->db_path);
  EXPECT_EQ(load_scan(*db, live)->status, "scanning");

  FileLock released = std::move(*held);  // closed, as by a process that died, its file left behind
  released = FileLock();
  ASSERT_TRUE(prepare_store());
  EXPECT_EQ(load_scan(*db, live)->error, std::string(kInterruptedScanMessage));
  EXPECT_NE(::access(scan_lock_path(paths->db_path, live)->c_str(), F_OK), 0) << "the stale lock file is removed";
}

TEST_F(Startup, TheVariableIsUsedAsGivenButTheUserFolderMustStillResolve) {
  environment_.set("KESTOVA_DATA_DIR", path("custom/deeper"));
  auto paths = prepare_store();
  ASSERT_TRUE(paths) << paths.error();
  EXPECT_EQ(paths->db_path, path("custom/deeper/scans.db"));

  environment_.set("XDG_DATA_HOME", std::nullopt);
  environment_.set("HOME", "relative");
  auto unresolved = prepare_store();
  ASSERT_FALSE(unresolved);
  EXPECT_NE(unresolved.error().find("per-user data folder"), std::string::npos) << unresolved.error();

  environment_.set("HOME", path("home"));
  EXPECT_EQ(*choose_data_directory(), path("custom/deeper"));
  environment_.set("KESTOVA_DATA_DIR", std::nullopt);
  EXPECT_EQ(*choose_data_directory(), path("home/.local/share/com.tolvane.kestova"));
}

TEST_F(Startup, AnEmptyVariableMeansTheWorkingDirectoryAndAFileFails) {
  char* previous = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir(folder_.c_str()), 0);
  environment_.set("KESTOVA_DATA_DIR", "");
  auto paths = prepare_store();
  ASSERT_EQ(::chdir(previous), 0);
  std::free(previous);
  ASSERT_TRUE(paths) << paths.error();
  EXPECT_EQ(paths->db_path, "scans.db");
  EXPECT_EQ(paths->known_hosts_path, "known_hosts");

  testing::write_file(path("plain-file"), "x");
  environment_.set("KESTOVA_DATA_DIR", path("plain-file"));
  auto failed = prepare_store();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "The data folder " + path("plain-file") + " cannot be created: File exists (os error 17)");
}

// The variable names a folder, never an SQLite URI: "file:dd" is the folder of that name, checked and
// holding the private database file.
TEST_F(Startup, ADataFolderThatLooksLikeAUriIsAPlainFolder) {
  char* previous = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir(folder_.c_str()), 0);
  environment_.set("KESTOVA_DATA_DIR", "file:dd");
  auto paths = prepare_store();
  Status saved;
  if (paths) {
    auto db = open_store(paths->db_path);
    saved = save_scan(*db, testing::make_scan("plain"));
  }
  ASSERT_EQ(::chdir(previous), 0);
  std::free(previous);
  ASSERT_TRUE(paths) << paths.error();
  EXPECT_TRUE(saved) << saved.error();
  EXPECT_EQ(mode_of(path("file:dd/scans.db")), 0600u);
  EXPECT_NE(::access(path("dd").c_str(), F_OK), 0) << "nothing is made where a URI would point";
}

// Only regular files are the store's: anything else is refused by name before it is opened, and a FIFO
// never blocks the start.
TEST_F(Startup, StoreFilesThatAreNotRegularFilesAreRefusedByName) {
  struct Case {
    const char* name;
    const char* file;
    std::function<int(const std::string&)> make;
    const char* what;
  };
  const Case cases[] = {
      {"folder", "scans.db", [](const std::string& at) { return ::mkdir(at.c_str(), 0700); },
       "The database file {} is a folder, not a regular file."},
      {"fifo", "scans.db", [](const std::string& at) { return ::mkfifo(at.c_str(), 0600); },
       "The database file {} is a FIFO, not a regular file."},
      {"link", "scans.db",
       [this](const std::string& at) {
         testing::write_file(path("target.db"), "");
         return ::symlink(path("target.db").c_str(), at.c_str());
       },
       "The database file {} is a symbolic link, not a regular file."},
      {"hosts-fifo", "known_hosts", [](const std::string& at) { return ::mkfifo(at.c_str(), 0600); },
       "The trusted-host file {} is a FIFO, not a regular file."},
  };
  for (const Case& odd : cases) {
    const std::string folder = path(odd.name);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string file = folder + "/" + odd.file;
    ASSERT_EQ(odd.make(file), 0) << odd.name;
    environment_.set("KESTOVA_DATA_DIR", folder);
    auto refused = prepare_store();
    ASSERT_FALSE(refused) << odd.name;
    std::string expected = odd.what;
    expected.replace(expected.find("{}"), 2, file);
    EXPECT_EQ(refused.error(), expected);
  }
}

// A data folder from before these checks: its database and -wal that others could read become private.
TEST_F(Startup, AnOlderStoreThatOthersCouldReadIsMadePrivate) {
  environment_.set("KESTOVA_DATA_DIR", path("older"));
  auto paths = prepare_store();
  ASSERT_TRUE(paths) << paths.error();
  ASSERT_EQ(::chmod(paths->db_path.c_str(), 0644), 0);
  auto db = open_store(paths->db_path);
  ASSERT_TRUE(save_scan(*db, testing::make_scan("older")));  // -wal and -shm made 0644, kept while db is open
  EXPECT_EQ(mode_of(path("older/scans.db-wal")), 0644u);
  ASSERT_TRUE(prepare_store());
  for (const char* name : {"older/scans.db", "older/scans.db-wal", "older/scans.db-shm"}) {
    EXPECT_EQ(mode_of(path(name)), 0600u) << name;
  }
}

// A regular file that is not a database (here a hard link to one) fails in the schema, and says which file.
TEST_F(Startup, ADatabaseFileThatIsNotADatabaseIsNamed) {
  ASSERT_EQ(::mkdir(path("data").c_str(), 0700), 0);
  testing::write_file(path("notes.txt"), std::string(4096, 'n'));
  ASSERT_EQ(::link(path("notes.txt").c_str(), path("data/scans.db").c_str()), 0);
  environment_.set("KESTOVA_DATA_DIR", path("data"));
  auto refused = prepare_store();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "The database file " + path("data/scans.db") + " cannot be opened: file is not a database");
}

TEST_F(Startup, TheDatabaseAndItsCompanionsAreCreatedForTheUserAlone) {
  environment_.set("KESTOVA_DATA_DIR", path("data"));
  auto paths = prepare_store();
  ASSERT_TRUE(paths) << paths.error();
  auto db = open_store(paths->db_path);
  ASSERT_TRUE(db) << db.error();
  ASSERT_TRUE(save_scan(*db, testing::make_scan("open")));  // the open connection keeps -wal and -shm
  for (const char* name : {"data/scans.db", "data/scans.db-wal", "data/scans.db-shm"}) {
    EXPECT_EQ(mode_of(path(name)), 0600u) << name;
  }
}

// Like OpenSSH with ~/.ssh: a data folder that someone else could change or replace is refused.
TEST_F(Startup, ADataFolderThatOthersCouldChangeIsRefused) {
  struct Case {
    const char* name;
    unsigned mode;
    bool foreign_owner;
    const char* what;
  };
  const Case cases[] = {
      {"group-writable", 0770, false, "can be written by other users (mode 0770)"},
      {"world-writable", 0757, false, "can be written by other users (mode 0757)"},
      {"sticky-shared", 01777, false, "can be written by other users (mode 1777)"},
      {"foreign", 0700, true, "belongs to another user"},
  };
  for (const Case& unsafe : cases) {
    if (unsafe.foreign_owner && ::geteuid() != 0) continue;  // only root can give a folder away
    const std::string folder = path(unsafe.name);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.c_str(), unsafe.mode), 0);
    if (unsafe.foreign_owner) {
      ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    }
    const std::string link = folder + "-link";
    ASSERT_EQ(::symlink(folder.c_str(), link.c_str()), 0);
    for (const std::string& given : {folder, link}) {
      environment_.set("KESTOVA_DATA_DIR", given);
      auto refused = prepare_store();
      ASSERT_FALSE(refused) << given;
      EXPECT_EQ(refused.error().rfind("The data folder " + given + " ", 0), 0u) << refused.error();
      EXPECT_NE(refused.error().find(unsafe.what), std::string::npos) << refused.error();
      EXPECT_NE(::access((folder + "/scans.db").c_str(), F_OK), 0) << "nothing is created in " << folder;
    }
  }

  ASSERT_EQ(::mkdir(path("readable").c_str(), 0755), 0);
  environment_.set("KESTOVA_DATA_DIR", path("readable"));
  EXPECT_TRUE(prepare_store()) << "only writing by others is refused, as OpenSSH does";
}

}  // namespace
}  // namespace kestova

namespace kestova {
namespace {

// Runs SQL that the store itself never would, on a connection of its own.
void run_raw_sql(const std::string& db_path, const std::string& sql) {
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db_path.c_str(), &handle), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(handle);
}

// The number of a leaf page of the nodes table in the middle of its rows, by the file's own page map.
std::int64_t middle_node_leaf(const std::string& db_path) {
  sqlite3* handle = nullptr;
  EXPECT_EQ(sqlite3_open(db_path.c_str(), &handle), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(handle, "SELECT pageno FROM dbstat WHERE name='nodes' AND pagetype='leaf' ORDER BY path",
                               -1, &query, nullptr),
            SQLITE_OK);
  std::vector<std::int64_t> leaves;
  while (sqlite3_step(query) == SQLITE_ROW) leaves.push_back(sqlite3_column_int64(query, 0));
  sqlite3_finalize(query);
  sqlite3_close(handle);
  EXPECT_GT(leaves.size(), 4u);
  return leaves.empty() ? 0 : leaves[leaves.size() / 2];
}

// Overwrites one page of the closed database file, as a failing disk would.
void damage_page(const std::string& db_path, std::int64_t page) {
  constexpr std::int64_t kPageSize = 4096;  // the engine's default, which the store never changes
  std::fstream file(db_path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp((page - 1) * kPageSize);
  const std::string garbage(kPageSize, '\xA5');
  file.write(garbage.data(), kPageSize);
  ASSERT_TRUE(file.good());
}

// One damaged record or one damaged page among a dead scan's nodes no longer ends every start: the other
// scans list, open and are repaired, and the damaged ones are named with the database's own text.
TEST_F(Startup, ScansThatCannotBeReadAreNamedAndTheOthersStillOpen) {
  environment_.set("KESTOVA_DATA_DIR", path("data"));
  auto paths = prepare_store();
  ASSERT_TRUE(paths) << paths.error();
  const std::string good = "a0", dead = "b0", damaged = "c0";
  {
    auto db = open_store(paths->db_path);
    ScanInfo completed = testing::make_scan(good, "2026-12-16T09:00:00+00:00");
    completed.status = "completed";
    ASSERT_TRUE(save_scan(*db, completed));
    ASSERT_TRUE(save_node(*db, good, testing::make_node(0, std::nullopt, "data", "directory", "0", "0")));
    ASSERT_TRUE(save_scan(*db, testing::make_scan(dead, "2026-12-16T08:00:00+00:00")));
    ASSERT_TRUE(save_node(*db, dead, testing::make_node(0, std::nullopt, "data", "directory", "0", "0")));
    ASSERT_TRUE(save_scan(*db, testing::make_scan(damaged, "2026-12-16T07:00:00+00:00")));
    ASSERT_TRUE(execute_batch(*db, kBeginImmediate));
    ASSERT_TRUE(save_node(*db, damaged, testing::make_node(0, std::nullopt, "data", "directory", "0", "0")));
    for (std::int64_t id = 1; id <= 3000; ++id) {
      ASSERT_TRUE(save_node(*db, damaged, testing::make_node(id, 0, "file-" + std::to_string(id), "file", "1", "1")));
    }
    ASSERT_TRUE(execute_batch(*db, kCommit));
  }
  run_raw_sql(paths->db_path,
              "INSERT INTO scans VALUES('d0','2026-12-16T06:00:00+00:00',CAST(x'7bff7d' AS TEXT));"
              "INSERT INTO scans VALUES('e0','2026-12-16T05:00:00+00:00',"
              "'{\"id\":\"e0\",\"source\":{\"root\":\"/\"}}');");
  damage_page(paths->db_path, middle_node_leaf(paths->db_path));

  auto started = prepare_store();
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(started->repair_notes.unrepaired,
            (std::map<std::string, std::string, std::less<>>{
                {damaged, "The stored scan c0 cannot be read: database disk image is malformed. Its repair is left "
                          "for a later start."}}));
  auto db = open_store(paths->db_path);
  EXPECT_EQ(load_scan(*db, dead)->error, std::string(kInterruptedScanMessage));
  EXPECT_EQ(load_scan(*db, damaged)->status, "scanning") << "left for a later start, nothing half-written";
  EXPECT_EQ(load_node(*db, good, 0)->name, "data");

  auto rows = load_recent_scan_list(*db);
  ASSERT_TRUE(rows) << rows.error();
  std::vector<std::string> listed;
  for (const ListedScan& row : *rows) listed.push_back(row.record ? row.id : unreadable_scan(row).error.value());
  EXPECT_EQ(listed, (std::vector<std::string>{good, dead, damaged,
                                              "The stored scan d0 cannot be read: Invalid UTF-8 text in column 0.",
                                              "The stored scan e0 cannot be read: missing field `kind` at line 1 "
                                              "column 32"}));
}

// A store whose scan list cannot be read at all still stops the start, naming the file.
TEST_F(Startup, AStoreWithoutItsScanTableIsNamed) {
  environment_.set("KESTOVA_DATA_DIR", path("data"));
  auto paths = prepare_store();
  ASSERT_TRUE(paths) << paths.error();
  run_raw_sql(paths->db_path, "DROP TABLE scans; CREATE VIEW scans AS SELECT 1 AS x;");
  auto refused = prepare_store();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The database file " + paths->db_path + " cannot be opened: no such column: info");
}

}  // namespace
}  // namespace kestova
