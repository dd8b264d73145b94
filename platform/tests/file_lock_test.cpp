#include "kestova/platform/file_lock.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "../src/posix/odd_entry.h"

namespace kestova {
namespace {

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

// Whether anything opened `path` since the watch began: a lock can only be taken through an open file.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) ::inotify_add_watch(fd_, path.c_str(), IN_OPEN);
  }
  ~OpenWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool watching() const { return fd_ >= 0; }
  bool opened() const {
    alignas(inotify_event) char events[4096];
    return ::read(fd_, events, sizeof events) > 0;
  }

 private:
  int fd_;
};

// A look at a lock never takes it, not even for a moment: two looks at once, or a look beside a holder
// that is just starting, would otherwise each see the other as a live holder.
TEST_F(FileLockTest, ALookNeverTakesTheLock) {
  const std::string path = root_ + "/scan.lock";
  std::ofstream(path).put('\n');
  {
    OpenWatch watch(path);
    ASSERT_TRUE(watch.watching());
    EXPECT_EQ(FileLock::holding(path), FileLock::Holding::none);
    EXPECT_FALSE(watch.opened());
  }
  auto held = FileLock::try_lock(path, false);
  ASSERT_TRUE(held) << held.error();
  ASSERT_TRUE(held->taken());
  OpenWatch watch(path);
  EXPECT_EQ(FileLock::holding(path), FileLock::Holding::live) << "this process counts among the live ones";
  EXPECT_FALSE(watch.opened());
  *held = FileLock();
  EXPECT_EQ(FileLock::holding(path), FileLock::Holding::none);
  EXPECT_EQ(FileLock::holding(root_ + "/missing.lock"), FileLock::Holding::none);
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

int make_folder(const std::string& at) { return ::mkdir(at.c_str(), 0700); }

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
