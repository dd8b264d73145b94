/*
 * Checks entry metadata, directory listings, path resolution and time conversion against real
 * entries in a temporary folder made for each test. Metadata is expected in Windows terms, with
 * attribute bits, reparse tags and FILETIME ticks, even on a POSIX system. Metadata describes a
 * link itself and a listing refuses to open one, while canonical_path resolves it.
 */
#include "kestova/platform/fs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <set>

namespace kestova {
namespace {

namespace fs = std::filesystem;

class FsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Unique per process: other build trees may run the same test at the same time.
    root_ = fs::temp_directory_path() / ("kestova-fs-" + std::to_string(std::random_device()()));
    // create_directory gives false for a folder that already exists, so a name clash fails here
    // instead of sharing the folder.
    ASSERT_TRUE(fs::create_directory(root_));
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string path(const std::string& relative) const { return (root_ / relative).string(); }
  void write_file(const std::string& relative, std::size_t bytes) const {
    std::ofstream(root_ / relative, std::ios::binary) << std::string(bytes, 'x');
  }

  fs::path root_;
};

TEST_F(FsTest, MetadataReportsKindsWithoutFollowingLinks) {
  fs::create_directory(root_ / "dir");
  write_file("file", 5000);
  fs::create_directory_symlink(root_ / "dir", root_ / "dir-link");
  fs::create_symlink(root_ / "missing", root_ / "dangling");

  auto dir = read_entry_metadata(path("dir"));
  ASSERT_TRUE(dir) << dir.error().text;
  EXPECT_EQ(dir->attributes, kFileAttributeDirectory);
  EXPECT_FALSE(dir->reparseTag);

  auto file = read_entry_metadata(path("file"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->attributes, 0u);
  EXPECT_EQ(file->length, 5000u);
  ASSERT_TRUE(file->allocatedSize);
  EXPECT_GE(*file->allocatedSize, 5000u);
  EXPECT_EQ(file->linkCount, 1u);
  EXPECT_TRUE(file->lastWriteTicks);

  // The dangling link has no target, so its metadata can only come from the link itself.
  for (const char* link : {"dir-link", "dangling"}) {
    auto metadata = read_entry_metadata(path(link));
    ASSERT_TRUE(metadata) << link;
    EXPECT_EQ(metadata->attributes, kFileAttributeReparsePoint) << link;
    EXPECT_EQ(metadata->reparseTag, kReparseTagSymlink) << link;
  }

  auto missing = read_entry_metadata(path("missing"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), OsErrorKind::NotFound);
  EXPECT_EQ(missing.error().text, "No such file or directory (os error 2)");
}

TEST_F(FsTest, SparseFileAllocatesLessThanItsLength) {
  { std::ofstream(root_ / "sparse") << "x"; }
  // Growing the file writes no data: the rest of the 64 MiB is a hole, which keeps the allocation
  // under 1 MiB.
  fs::resize_file(root_ / "sparse", 64 << 20);
  auto metadata = read_entry_metadata(path("sparse"));
  ASSERT_TRUE(metadata);
  EXPECT_EQ(metadata->length, 64u << 20);
  ASSERT_TRUE(metadata->allocatedSize);
  EXPECT_LT(*metadata->allocatedSize, 1u << 20);
}

TEST_F(FsTest, HardLinksShareDeviceAndInode) {
  write_file("a", 10);
  fs::create_hard_link(root_ / "a", root_ / "b");
  auto a = read_entry_metadata(path("a"));
  auto b = read_entry_metadata(path("b"));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->linkCount, 2u);
  // An inode number is unique only within its file system, so the device must match as well.
  EXPECT_EQ(a->device, b->device);
  EXPECT_EQ(a->inode, b->inode);
}

TEST_F(FsTest, ModificationTimeInFiletimeTicks) {
  write_file("file", 1);
  using namespace std::chrono;
  fs::last_write_time(root_ / "file", file_clock::from_sys(sys_seconds(seconds(1)) + milliseconds(900)));
  auto metadata = read_entry_metadata(path("file"));
  ASSERT_TRUE(metadata);
  // 1.9 seconds are 19000000 ticks of 100 ns, added to the 116444736000000000 ticks between 1601
  // and 1970.
  EXPECT_EQ(metadata->lastWriteTicks, 116444736019000000);

  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::int64_t seconds;
    std::uint32_t nanoseconds;
    std::optional<std::int64_t> ticks;
  };
  // 199 ns make one whole tick and the rest is dropped. -11644473600 seconds is the start of 1601,
  // tick 0, and a second earlier is negative, not an error. Then comes the last whole second that
  // fits; one more overflows when the 1601 offset is added. In the last two rows the seconds times
  // 10000000 already overflow, and the final one is refused even though adding the offset would
  // bring it back into range.
  const Case cases[] = {
      {0, 0, 116444736000000000},
      {0, 199, 116444736000000001},
      {-11644473600, 0, 0},
      {-11644473601, 0, -10000000},
      {(kMax - 116444736000000000) / 10000000, 0, 9223372036850000000},
      {(kMax - 116444736000000000) / 10000000 + 1, 0, std::nullopt},
      {kMax / 10000000 + 1, 0, std::nullopt},
      {kMin / 10000000 - 1, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(filetime_ticks_from_unix_time(c.seconds, c.nanoseconds), c.ticks) << c.seconds;
  }
}

TEST_F(FsTest, ListingGivesRawNamesAndReadsRelativeToTheDirectory) {
  fs::create_directory(root_ / "sub");
  write_file("sub/inner", 3);
  write_file("plain", 1);
  // The byte 0xff never occurs in UTF-8, so this name survives only if names are passed on as raw
  // bytes.
  write_file("bad-\xff-name", 2);
  fs::create_directory_symlink(root_ / "sub", root_ / "sub-link");

  auto listing = DirectoryListing::open(root_.string());
  ASSERT_TRUE(listing) << listing.error().text;
  std::set<std::string> names;
  // Four names and the end take five turns; the bound makes a listing that never ends fail below
  // instead of hanging.
  for (int turn = 0; turn < 10; ++turn) {
    auto next = listing->next_name();
    ASSERT_TRUE(next) << next.error().text;
    if (!*next) break;
    names.insert(std::string(**next));
  }
  // The entries . and .. must be left out of the listing.
  EXPECT_EQ(names, (std::set<std::string>{"sub", "plain", "bad-\xff-name", "sub-link"}));
  auto again = listing->next_name();
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);

  auto bad = listing->entry_metadata("bad-\xff-name");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->length, 2u);

  auto child = listing->open_child("sub");
  ASSERT_TRUE(child);
  auto inner = child->entry_metadata("inner");
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->length, 3u);
  // The open directory's own metadata is that of the directory opened.
  auto opened = child->metadata();
  auto sub = read_entry_metadata(path("sub"));
  ASSERT_TRUE(opened && sub);
  EXPECT_EQ(opened->attributes, kFileAttributeDirectory);
  EXPECT_EQ(std::make_pair(opened->device, opened->inode), std::make_pair(sub->device, sub->inode));

  // A link is never followed, even when it names a directory.
  EXPECT_FALSE(listing->open_child("sub-link"));
  EXPECT_FALSE(DirectoryListing::open(path("sub-link")));
  auto missing = DirectoryListing::open(path("nothing"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), OsErrorKind::NotFound);
}

TEST_F(FsTest, CanonicalPathResolvesLinksAndDots) {
  fs::create_directories(root_ / "a" / "b");
  fs::create_directory_symlink(root_ / "a" / "b", root_ / "to-b");
  // The expected path is resolved too, because the temporary folder may itself lie behind a link.
  const auto expected = fs::canonical(root_ / "a" / "b").string();
  // All three spellings name the same folder: through a link, with a trailing slash, and with dots
  // that leave b and return.
  for (const std::string& input : {path("to-b"), path("a/b/"), path("a/./b/../b")}) {
    auto resolved = canonical_path(input);
    ASSERT_TRUE(resolved) << input;
    EXPECT_EQ(*resolved, expected) << input;
  }
  auto missing = canonical_path(path("nothing"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), OsErrorKind::NotFound);
}

TEST_F(FsTest, PathsHoldingNulAreRefusedNotCut) {
  fs::create_directory(root_ / "dir");
  // The explicit length keeps the NUL and the x after it. Cut at the NUL, the path would name the
  // existing folder and the calls would succeed.
  const std::string cut = path("dir") + std::string("\0x", 2);
  const std::string name("dir\0x", 5);
  auto listing = DirectoryListing::open(root_.string());
  ASSERT_TRUE(listing);
  const OsError errors[] = {read_entry_metadata(cut).error(), canonical_path(cut).error(),
                            DirectoryListing::open(cut).error(), listing->entry_metadata(name).error(),
                            listing->open_child(name).error()};
  for (const OsError& error : errors) EXPECT_EQ(error.text, "Invalid argument (os error 22)");
}

}  // namespace
}  // namespace kestova
