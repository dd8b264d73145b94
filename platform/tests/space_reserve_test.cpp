#include "kestova/platform/space_reserve.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kestova {
namespace {

class SpaceReserveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kestova-reserve-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  static bool present(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
  }

  std::string root_;
};

// The blocks are really taken (a sparse file would give nothing back), and given back with the file.
TEST_F(SpaceReserveTest, HoldsAllocatedBlocksUntilGivenBack) {
  const std::string path = root_ + "/scan.reserve";
  SpaceReserve reserve = SpaceReserve::claim(path, 200 * 1024);
  EXPECT_EQ(reserve.bytes(), 192u * 1024) << "whole 64 KiB pieces, never more than asked";
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_GE(static_cast<std::uint64_t>(info.st_blocks) * 512, reserve.bytes());
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  reserve.give_back();
  EXPECT_FALSE(present(path));
  EXPECT_EQ(reserve.bytes(), 0u);
}

// An entry already at the path is not the reserve's: it is neither followed nor replaced, and a leftover is
// removed only when it is a regular file.
TEST_F(SpaceReserveTest, LeavesWhatIsNotItsOwnAlone) {
  const std::string target = root_ + "/target";
  std::ofstream(target) << "keep";
  const std::string link = root_ + "/link.reserve";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  {
    SpaceReserve refused = SpaceReserve::claim(link, 64 * 1024);
    EXPECT_EQ(refused.bytes(), 0u);
  }
  EXPECT_TRUE(present(link));
  EXPECT_EQ(std::filesystem::file_size(target), 4u);

  remove_leftover_reserve(link);
  const std::string folder = root_ + "/folder.reserve";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  remove_leftover_reserve(folder);
  EXPECT_TRUE(present(link));
  EXPECT_TRUE(present(folder));
  EXPECT_TRUE(present(target));

  const std::string leftover = root_ + "/left.reserve";
  std::ofstream(leftover) << "x";
  remove_leftover_reserve(leftover);
  remove_leftover_reserve(leftover);  // gone already: fine
  EXPECT_FALSE(present(leftover));
}

}  // namespace
}  // namespace kestova
