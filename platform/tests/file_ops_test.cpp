/*
 * Exercises folder creation, exclusive files, renaming and removal on the real file system, each
 * test in its own folder under /tmp. The longest test follows the whole replacement of a file:
 * create a temporary one exclusively, write, sync, close, then rename it over the target.
 */
#include "kestova/platform/file_ops.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "kestova/platform/exclusive_file.h"

namespace kestova {
namespace {

class FileOps : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kestova-file-ops-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }

  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }
  static unsigned mode_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // The mask drops the file type and keeps the permission, set-id and sticky bits, so the result
    // compares directly with 0700.
    return info.st_mode & 07777;
  }

  std::string root_;
};

TEST_F(FileOps, MakeDirectoriesCreatesEveryMissingFolderWithTheMode) {
  const std::string deep = root_ + "/a/b/c";
  ASSERT_TRUE(make_directories(deep, 0700));
  EXPECT_EQ(mode_of(root_ + "/a"), 0700u);
  EXPECT_EQ(mode_of(deep), 0700u);
  // The trailing slash must not count as one more folder to create.
  EXPECT_TRUE(make_directories(deep + "/", 0700)) << "an existing folder is fine";
}

TEST_F(FileOps, MakeDirectoriesRefusesAnExistingFile) {
  std::ofstream(root_ + "/file") << "x";
  auto status = make_directories(root_ + "/file", 0700);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "File exists (os error 17)");
  // A file in the middle of the path is refused too, since nothing can be made below it.
  EXPECT_FALSE(make_directories(root_ + "/file/below", 0700));
}

TEST_F(FileOps, ExclusiveFileIsNewWrittenSyncedAndRenamedOverTheTarget) {
  const std::string temp = root_ + "/.tmpABCDEF";
  const std::string target = root_ + "/report.json";
  std::ofstream(target) << "old";
  OsError error;
  auto file = ExclusiveFile::create(temp, 0600, error);
  ASSERT_TRUE(file.is_open()) << error.text;
  ASSERT_TRUE(file.write_all("new content"));
  ASSERT_TRUE(file.sync());
  ASSERT_TRUE(file.close());
  EXPECT_EQ(mode_of(temp), 0600u);

  OsError taken;
  // The closed file still stands at temp, so a second exclusive create must fail with EEXIST
  // instead of opening it.
  EXPECT_FALSE(ExclusiveFile::create(temp, 0600, taken).is_open());
  EXPECT_EQ(taken.code, EEXIST);

  ASSERT_TRUE(rename_replacing(temp, target));
  EXPECT_EQ(read_file(target), "new content");
  ASSERT_TRUE(remove_file(target));
  // Removing a file that is already gone is an error, not a silent success.
  EXPECT_FALSE(remove_file(target));
}

TEST_F(FileOps, RenameOntoAFolderFailsAndLeavesBothInPlace) {
  const std::string temp = root_ + "/temp";
  std::ofstream(temp) << "x";
  ASSERT_TRUE(make_directories(root_ + "/folder/inside", 0700));
  EXPECT_FALSE(rename_replacing(temp, root_ + "/folder"));
  EXPECT_EQ(read_file(temp), "x");
}

}  // namespace
}  // namespace kestova
