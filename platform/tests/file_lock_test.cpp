#include "kestova/platform/file_lock.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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
    EXPECT_FALSE(FileLock::held_by_a_live_process(path));
    EXPECT_FALSE(watch.opened());
  }
  auto held = FileLock::try_lock(path, false);
  ASSERT_TRUE(held) << held.error();
  ASSERT_TRUE(held->taken());
  OpenWatch watch(path);
  EXPECT_TRUE(FileLock::held_by_a_live_process(path)) << "this process counts among the live ones";
  EXPECT_FALSE(watch.opened());
  *held = FileLock();
  EXPECT_FALSE(FileLock::held_by_a_live_process(path));
  EXPECT_FALSE(FileLock::held_by_a_live_process(root_ + "/missing.lock"));
}

}  // namespace
}  // namespace kestova
