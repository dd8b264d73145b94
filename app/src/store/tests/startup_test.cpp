#include "kestova/store/startup.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "kestova/store/database.h"
#include "kestova/store/repair.h"
#include "kestova/store/scan_lock.h"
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
