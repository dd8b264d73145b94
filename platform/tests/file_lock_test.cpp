#include "kestova/platform/file_lock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "../src/posix/odd_entry.h"

namespace kestova {
namespace {

int make_folder(const std::string& at) { return ::mkdir(at.c_str(), 0700); }

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kestova-lock-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string root_;
};

// A look at a lock never takes it, not even for a moment: two looks at once, or a look beside a holder
// that is just starting, would otherwise each see the other as a live holder. Here a taker beside a
// thread that looks all the time never finds the lock held.
TEST_F(FileLockTest, ALookNeverTakesTheLock) {
  const std::string path = root_ + "/scan.lock";
  ASSERT_TRUE(FileLock::try_lock(path, true));
  EXPECT_EQ(FileLock::holding(path), FileLock::Holding::none);
  std::atomic<bool> done{false};
  std::thread looker([&] {
    while (!done) (void)FileLock::holding(path);
  });
  int refused = 0;
  for (int take = 0; take < 2000; ++take) {
    auto lock = FileLock::try_lock(path, false);
    if (!lock || !lock->taken()) ++refused;
  }
  done = true;
  looker.join();
  EXPECT_EQ(refused, 0);

  auto held = FileLock::try_lock(path, false);
  ASSERT_TRUE(held) << held.error();
  ASSERT_TRUE(held->taken());
  EXPECT_EQ(FileLock::holding(path), FileLock::Holding::live) << "this process counts among the live ones";
  *held = FileLock();
  EXPECT_EQ(FileLock::holding(path), FileLock::Holding::none);
}

// What a look answers, as another process would see it. Only the holder's own file, free, proves that the
// holder is gone; whatever stands in its place while a live holder keeps its lock proves nothing.
TEST_F(FileLockTest, OnlyTheHoldersOwnFileFreeProvesItGone) {
  using Holding = FileLock::Holding;
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> put_in_place;  // done while the holder still holds
    Holding held, let_go;                                        // answers then, and once it has let go
  };
  const Case cases[] = {
      {"the holder's file", [](const std::string&) {}, Holding::live, Holding::none},
      {"removed", [](const std::string& p) { ::unlink(p.c_str()); }, Holding::unknown, Holding::unknown},
      {"a copy in its place",
       [](const std::string& p) {
         std::ifstream original(p);
         const std::string text(std::istreambuf_iterator<char>(original), {});
         ::unlink(p.c_str());
         std::ofstream(p) << text;
       },
       Holding::unknown, Holding::unknown},
      {"a FIFO in its place",
       [](const std::string& p) {
         ::unlink(p.c_str());
         ::mkfifo(p.c_str(), 0600);
       },
       Holding::unknown, Holding::unknown},
      {"a folder in its place",
       [](const std::string& p) {
         ::unlink(p.c_str());
         make_folder(p);
       },
       Holding::unknown, Holding::unknown},
      {"a link to the holder's file in its place",
       [](const std::string& p) {
         ::rename(p.c_str(), (p + ".moved").c_str());
         ::symlink((p + ".moved").c_str(), p.c_str());
       },
       Holding::unknown, Holding::unknown},
      {"unreadable", [](const std::string& p) { ::chmod(p.c_str(), 0); }, Holding::unknown, Holding::unknown},
  };
  // Looks from a process that is not the file's owner, so that an unreadable file is unreadable even here.
  ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
  const auto look = [](const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
      ::_exit(static_cast<int>(FileLock::holding(path)));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return static_cast<Holding>(WEXITSTATUS(status));
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = root_ + "/held" + std::to_string(n++) + ".lock";
    auto holder = FileLock::try_lock(path, true);
    ASSERT_TRUE(holder && holder->taken());
    ::chmod(path.c_str(), 0644);
    c.put_in_place(path);
    EXPECT_EQ(look(path), c.held);
    *holder = FileLock();
    EXPECT_EQ(look(path), c.let_go);
  }
}

// Another process that takes and lets go of hundreds of locks all the time, as browsers and indexers do
// through SQLite: ended by its parent, by process id.
class LockChurn {
 public:
  LockChurn(const std::string& folder, int locks) {
    for (int n = 0; n < locks; ++n) {
      fds_.push_back(::open((folder + "/churn" + std::to_string(n)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    }
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) churn(ready[1]);
    ::close(ready[1]);
    char byte = 0;
    started_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  ~LockChurn() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : fds_) ::close(fd);
  }
  bool started() const { return started_; }

 private:
  // Only system calls from here: the child of a process that may have other threads.
  [[noreturn]] void churn(int ready) {
    bool told = false;
    for (;;) {
      for (int fd : fds_) ::flock(fd, LOCK_EX);
      for (int fd : fds_) ::flock(fd, LOCK_UN);
      if (!told) told = ::write(ready, "x", 1) == 1;
    }
  }

  std::vector<int> fds_;
  pid_t pid_ = -1;
  bool started_ = false;
};

// A look answers the lock's state as it is, whatever other locks come and go meanwhile: thousands of
// looks beside another process cycling hundreds of locks never miss a live holder, nor invent one.
TEST_F(FileLockTest, ALookNeverMissesALiveHolderWhileOtherLocksComeAndGo) {
  LockChurn churn(root_, 300);
  ASSERT_TRUE(churn.started());
  const std::string path = root_ + "/scan.lock";
  auto held = FileLock::try_lock(path, true);
  ASSERT_TRUE(held && held->taken());
  int missed = 0;
  for (int look = 0; look < 5000; ++look) missed += FileLock::holding(path) != FileLock::Holding::live;
  EXPECT_EQ(missed, 0);
  *held = FileLock();
  int invented = 0;
  for (int look = 0; look < 1000; ++look) invented += FileLock::holding(path) != FileLock::Holding::none;
  EXPECT_EQ(invented, 0);
}

int make_socket(const std::string& at) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, at.c_str(), sizeof address.sun_path - 1);
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::close(fd);
  return bound;
}

bool present(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// No live holder can hold a lock that is not a regular file: the entry is removed without following it (a
// folder only when empty) and a regular lock file is put in its place and taken. One that cannot be removed
// stays, and no lock is taken.
TEST_F(FileLockTest, AnOddEntryAtALockPathIsReplacedByALockFile) {
  struct Case {
    const char* name;
    std::function<int(const std::string&)> make;
    FileLock::Attempt attempt;
  };
  const std::string target = root_ + "/target";
  std::ofstream(target) << "keep me";
  const Case cases[] = {
      {"empty folder", make_folder, FileLock::Attempt::taken},
      {"folder with a file",
       [](const std::string& at) {
         if (make_folder(at) != 0) return -1;
         std::ofstream(at + "/inside") << "x";
         return 0;
       },
       FileLock::Attempt::no_file},
      {"symbolic link", [&target](const std::string& at) { return ::symlink(target.c_str(), at.c_str()); },
       FileLock::Attempt::taken},
      {"socket", make_socket, FileLock::Attempt::taken},
      {"fifo", [](const std::string& at) { return ::mkfifo(at.c_str(), 0600); }, FileLock::Attempt::taken},
  };
  int n = 0;
  for (const Case& odd : cases) {
    SCOPED_TRACE(odd.name);
    const std::string path = root_ + "/odd" + std::to_string(n++) + ".lock";
    ASSERT_EQ(odd.make(path), 0);
    auto lock = FileLock::try_lock_replacing_odd(path);
    ASSERT_TRUE(lock) << lock.error();
    EXPECT_EQ(lock->attempt(), odd.attempt);
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_EQ(S_ISREG(info.st_mode), odd.attempt == FileLock::Attempt::taken);
  }
  std::ifstream kept(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
}

// A regular file may be another holder's lock, put in place since an odd entry was seen there: it is
// never removed, only contended for.
TEST_F(FileLockTest, ARegularFileAtALockPathIsContendedForNeverRemoved) {
  const std::string path = root_ + "/scan.lock";
  auto other = FileLock::try_lock(path, true);
  ASSERT_TRUE(other && other->taken());
  EXPECT_EQ(odd_entry::remove_unless_regular(path), odd_entry::Cleared::regular);
  EXPECT_TRUE(present(path));
  auto lock = FileLock::try_lock_replacing_odd(path);
  ASSERT_TRUE(lock) << lock.error();
  EXPECT_EQ(lock->attempt(), FileLock::Attempt::held_elsewhere);
  EXPECT_TRUE(present(path));
}

}  // namespace
}  // namespace kestova
