#include "kestova/platform/append_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace kestova {
namespace {

class ReadFileLimited : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kestova-read-limited-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::filesystem::path file_of(const std::string& bytes) const {
    const auto path = root_ / "file";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::filesystem::path root_;
};

TEST_F(ReadFileLimited, WholeFilesUpToTheLimit) {
  struct Case {
    std::size_t size, limit;
    LimitedReadStatus status;
  };
  for (const Case& c : {Case{0, 10, LimitedReadStatus::Read}, Case{1, 10, LimitedReadStatus::Read},
                        Case{10, 10, LimitedReadStatus::Read}, Case{11, 10, LimitedReadStatus::TooLarge},
                        Case{70000, 70000, LimitedReadStatus::Read}}) {
    const std::string bytes(c.size, 'k');
    const LimitedRead read = read_file_limited(file_of(bytes), c.limit);
    EXPECT_EQ(read.status, c.status) << c.size << " bytes, limit " << c.limit;
    if (c.status == LimitedReadStatus::Read) {
      EXPECT_EQ(read.bytes, bytes) << c.size << " bytes";
    }
  }
  EXPECT_EQ(read_file_limited(root_ / "missing", 10).status, LimitedReadStatus::NotFound);
  EXPECT_EQ(read_file_limited(root_, 10).status, LimitedReadStatus::Failed);
}

// A file can hold more than its size said when it was opened: it grew, or, as here, the system reports no size.
// All of it is read, and past the limit it is still too large.
TEST_F(ReadFileLimited, MoreThanTheReportedSize) {
  const LimitedRead status = read_file_limited("/proc/self/status", 1 << 20);
  ASSERT_EQ(status.status, LimitedReadStatus::Read);
  EXPECT_GT(status.bytes.size(), 200u);
  EXPECT_EQ(status.bytes.rfind("Name:", 0), 0u);
  EXPECT_NE(status.bytes.find("\nVmPeak:"), std::string::npos) << "the read stopped early";
  EXPECT_EQ(read_file_limited("/proc/self/status", 100).status, LimitedReadStatus::TooLarge);
}

}  // namespace
}  // namespace kestova
