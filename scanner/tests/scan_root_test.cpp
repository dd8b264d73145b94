#include <gtest/gtest.h>

#include "kestova/common/utf8.h"
#include "scan_root.h"
#include "scan_test_support.h"

namespace kestova {
namespace {

using testing_support::TempTree;
namespace fs = std::filesystem;

constexpr std::string_view kNotARealDirectory =
    "Choose a real directory as the scan root; symbolic links and reparse directories are not followed.";

TEST(ScanRoot, RefusedRootsSendNothing) {
  TempTree tree;
  tree.dir("dir");
  tree.file("file", 1);
  fs::create_directory_symlink(tree.root() / "dir", tree.root() / "dir-link");
  fs::create_symlink(tree.root() / "nowhere", tree.root() / "dangling");
  const std::pair<std::string, std::string> cases[] = {
      {tree.path("missing"), "Cannot inspect " + tree.path("missing") + ": No such file or directory (os error 2)"},
      {tree.path("missing-\xff"),
       "Cannot inspect " + utf8_lossy(tree.path("missing-\xff")) + ": No such file or directory (os error 2)"},
      {tree.path("file/below"), "Cannot inspect " + tree.path("file/below") + ": Not a directory (os error 20)"},
      {tree.path("file"), std::string(kNotARealDirectory)},
      {tree.path("dir-link"), std::string(kNotARealDirectory)},
      // The trailing slash must not make the link count as its target.
      {tree.path("dir-link/"), std::string(kNotARealDirectory)},
      // Nor may a "." or a ".." part behind it.
      {tree.path("dir-link/."), std::string(kNotARealDirectory)},
      {tree.path("dir-link/./"), std::string(kNotARealDirectory)},
      {tree.path("dir-link/sub/.."), std::string(kNotARealDirectory)},
      {tree.path("dir/../dir-link/."), std::string(kNotARealDirectory)},
      {tree.path("dangling"), std::string(kNotARealDirectory)},
      // Cut at the NUL, this would name the real directory "dir" and scan it.
      {tree.path("dir") + std::string("\0x", 2),
       "Cannot inspect " + tree.path("dir") + std::string("\0x", 2) + ": Invalid argument (os error 22)"},
  };
  for (const auto& [root, message] : cases) {
    int events = 0;
    Status result = scan_directory(root, CancelFlag(), [&](ScanEvent) -> Status {
      ++events;
      return {};
    });
    ASSERT_FALSE(result) << root;
    EXPECT_EQ(result.error(), message);
    EXPECT_EQ(events, 0) << root;
  }
}

TEST(ScanRoot, NameAndCanonicalForm) {
  TempTree tree;
  tree.dir("dir/sub");
  tree.dir("bad-\xff");
  const std::string base = tree.root().filename().string();
  const std::string canonical = fs::canonical(tree.root()).string();
  const std::pair<std::string, std::string> cases[] = {
      {tree.path("dir"), "dir"},
      {tree.path("dir") + "//", "dir"},
      {tree.path("dir/."), "dir"},
      {tree.path("dir/sub/.."), "dir"},  // no name of its own: the canonical root's last component
      {tree.path("dir/.."), base},
      {tree.path("bad-\xff"), "bad-\xEF\xBF\xBD"},
      {"/", "/"},
      {"///", "///"},
  };
  for (const auto& [root, name] : cases) {
    auto checked = check_scan_root(root);
    ASSERT_TRUE(checked) << root << ": " << checked.error();
    EXPECT_EQ(checked->name, name) << root;
  }
  auto dir = check_scan_root(tree.path("dir/sub/../"));
  ASSERT_TRUE(dir);
  EXPECT_EQ(dir->canonical, canonical + "/dir");
}

// An automount point shows another device until it is opened and mounts its file system. The walk takes
// the device from the opened root, so a root read before that still has its folders entered.
TEST(ScanRoot, TheRootsDeviceComesFromTheOpenedRoot) {
  TempTree tree;
  tree.dir("sub");
  tree.file("sub/file", 3);
  auto root = check_scan_root(tree.path());
  ASSERT_TRUE(root) << root.error();
  root->metadata.device += 1;  // as read before the opening
  testing_support::Recording recording;
  recording.result = walk_scan_root(std::move(*root), CancelFlag(), [&](ScanEvent event) -> Status {
    recording.events.push_back(std::move(event));
    return {};
  });
  ASSERT_TRUE(recording.result) << recording.result.error();
  EXPECT_TRUE(recording.issues().empty());
  EXPECT_EQ(recording.last("sub").files, 1u);
  EXPECT_TRUE(recording.last(".").complete);
}

}  // namespace
}  // namespace kestova
