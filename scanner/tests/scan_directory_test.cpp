/*
 * Runs `scan_directory` on temporary trees and compares the events it sends with what was put on
 * disk. A directory is sent when discovered and again when closed, so tests take the first sending
 * of a path for its initial state and the last for its totals. Many tests record the whole stream
 * through `scan`; others pass their own sink to cancel, delay or stop the walk midway. Two tests
 * need a different mount namespace or user: the parent prepares the tree and reruns the test under
 * a command, and the rerun does the checking.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <thread>

#include "kestova/platform/fs.h"
#include "kestova/platform/process_setup.h"
#include "scan_test_support.h"

namespace kestova {
namespace {

using testing_support::fixture_of_rerun;
using testing_support::is_node;
using testing_support::Recording;
using testing_support::rerun_this_test;
using testing_support::scan;
using testing_support::TempTree;
namespace fs = std::filesystem;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The root node as first sent.
Node discovered_root(const TempTree& tree) {
  Node root;
  root.name = tree.root().filename().string();
  root.path = ".";
  root.kind = "directory";
  root.allocatedBytes = 0;
  // Read at the time of the call, so call this after the tree is filled: adding an entry to the
  // root changes its modification time.
  root.modified = format_modified_time(read_entry_metadata(tree.path()).value());
  return root;
}

// Expected sizes come from the file system, since the space a file takes depends on where the
// temporary tree lives.
std::optional<std::uint64_t> allocated_size(const std::string& path) {
  return read_entry_metadata(path).value().allocatedSize;
}

TEST(ScanDirectory, EmptyFolderSequence) {
  TempTree tree;
  const Node root = discovered_root(tree);
  Recording recording = scan(tree.path());
  ASSERT_TRUE(recording.result) << recording.result.error();
  Node closed = root;
  closed.complete = true;
  // One entry and one directory: progress counts the root itself, while the root node's own
  // `directories` stays 0.
  const ProgressEvent progress{1, 0, 1, 0, "."};
  const std::vector<ScanEvent> expected = {NodeEvent{root}, progress, NodeEvent{closed}, progress,
                                           FinishedEvent{false}};
  EXPECT_EQ(recording.events, expected);
}

TEST(ScanDirectory, CancelFlagSetBeforeTheStartReadsNoEntry) {
  TempTree tree;
  tree.file("never-read", 10);
  const Node root = discovered_root(tree);
  CancelFlag cancel;
  cancel.set();
  Recording recording = scan(tree.path(), cancel);
  // Cancelling is not an error: the result is good, and the finished event carries the flag.
  ASSERT_TRUE(recording.result);
  const ProgressEvent progress{1, 0, 1, 0, "."};
  // The closing node equals the discovered one, so `complete` stays false and the 10 bytes of
  // `never-read` are not counted.
  const std::vector<ScanEvent> expected = {NodeEvent{root}, progress, NodeEvent{root}, progress,
                                           FinishedEvent{true}};
  EXPECT_EQ(recording.events, expected);
}

TEST(ScanDirectory, HardLinksInTwoFoldersAreSharedAndCountedOnce) {
  TempTree tree;
  tree.dir("one");
  tree.dir("two");
  tree.file("one/data", 10000);
  fs::create_hard_link(tree.root() / "one/data", tree.root() / "two/data");
  const auto space = allocated_size(tree.path("one/data"));
  // With a size of 0 the two links would look alike and the test could not show that the space is
  // counted once.
  ASSERT_TRUE(space && *space > 0);

  Recording recording = scan(tree.path());
  ASSERT_TRUE(recording.result);
  const Node first = recording.last("one/data"), second = recording.last("two/data");
  EXPECT_TRUE(first.shared && second.shared);
  EXPECT_EQ(first.logicalBytes, 10000u);
  EXPECT_EQ(second.logicalBytes, 10000u);
  // The order of directory entries is not fixed, so either name may come first and carry the space
  // while the other gets 0; a multiset accepts both.
  const std::multiset<std::optional<std::uint64_t>> spaces = {first.allocatedBytes, second.allocatedBytes};
  EXPECT_EQ(spaces, (std::multiset<std::optional<std::uint64_t>>{0, *space}));
  const Node root = recording.last(".");
  // Logical bytes count per name, 2 * 10000, while the allocated space goes into the root once.
  EXPECT_EQ(root.logicalBytes, 20000u);
  EXPECT_EQ(root.allocatedBytes, *space);
  EXPECT_EQ(root.files, 2u);
}

TEST(ScanDirectory, SparseFileCountsItsAllocatedBlocks) {
  TempTree tree;
  tree.file("sparse", 1);
  // Growing the file writes no data, so its length becomes 64 MiB (67108864 bytes) while few
  // blocks are in use.
  fs::resize_file(tree.root() / "sparse", 64 << 20);
  const auto space = allocated_size(tree.path("sparse"));
  // A precondition on the file system: one without sparse files would allocate the full length and
  // stop the test here.
  ASSERT_TRUE(space && *space < (1u << 20));

  Recording recording = scan(tree.path());
  ASSERT_TRUE(recording.result);
  const Node sparse = recording.last("sparse");
  EXPECT_EQ(sparse.logicalBytes, 64u << 20);
  EXPECT_EQ(sparse.allocatedBytes, space);
  EXPECT_FALSE(sparse.shared);
  EXPECT_EQ(recording.last(".").allocatedBytes, space);
}

TEST(ScanDirectory, LinksAreLinkNodesAndNeverFollowed) {
  TempTree tree, elsewhere;
  elsewhere.file("secret", 5);
  tree.file("target", 3);
  // Three cases: a link to a file inside the tree, one to a folder outside it, and one to nothing.
  // Following the second would bring `secret` into the events.
  fs::create_symlink(tree.root() / "target", tree.root() / "file-link");
  fs::create_directory_symlink(elsewhere.root(), tree.root() / "dir-link");
  fs::create_symlink(tree.root() / "nowhere", tree.root() / "dangling");

  Recording recording = scan(tree.path());
  ASSERT_TRUE(recording.result);
  for (const char* path : {"file-link", "dir-link", "dangling"}) {
    const auto sendings = recording.nodes(path);
    // Sent once, already complete, as there is nothing to enter and close.
    ASSERT_EQ(sendings.size(), 1u) << path;
    const Node& link = sendings.front();
    EXPECT_EQ(link.kind, "link") << path;
    EXPECT_EQ(link.logicalBytes, 0u) << path;
    EXPECT_EQ(link.allocatedBytes, 0u) << path;
    EXPECT_EQ(link.files, 0u) << path;
    EXPECT_TRUE(link.complete) << path;
    EXPECT_FALSE(link.shared) << path;
  }
  EXPECT_TRUE(recording.nodes("dir-link/secret").empty());
  const Node root = recording.last(".");
  EXPECT_TRUE(root.complete);
  // Just `target` counts as a file; the three links add neither files nor bytes.
  EXPECT_EQ(root.files, 1u);
  EXPECT_EQ(root.logicalBytes, 3u);
  EXPECT_TRUE(recording.issues().empty());
}

TEST(ScanDirectory, InvalidUtf8NameIsReportedShownLossyAndStillEntered) {
  TempTree tree;
  // The byte 0xFF never occurs in valid UTF-8, so it is shown as one replacement character.
  tree.dir("bad-\xff");
  tree.file("bad-\xff/inner", 7);
  const std::string lossy = "bad-" + std::string(kReplacement);

  Recording recording = scan(tree.path());
  ASSERT_TRUE(recording.result);
  const std::size_t issue = recording.find([&](const ScanEvent& event) {
    auto* found = std::get_if<IssueEvent>(&event);
    return found != nullptr && found->kind == "nonUnicodeName";
  });
  // Covers both indexings below, the issue and the node after it.
  ASSERT_LT(issue + 1, recording.events.size());
  EXPECT_EQ(std::get<IssueEvent>(recording.events[issue]),
            (IssueEvent{lossy, "nonUnicodeName",
                        "This name cannot be represented as Unicode. Its display/export path contains replacement "
                        "characters; its scan ID remains unique and the original filesystem path is used for "
                        "scanning."}));
  EXPECT_TRUE(is_node(recording.events[issue + 1], lossy)) << "the issue comes right before the node";
  const Node directory = recording.last(lossy);
  EXPECT_EQ(directory.name, lossy);
  EXPECT_EQ(directory.logicalBytes, 7u);
  EXPECT_TRUE(directory.complete);
  // Found through the real name on disk, though its event path holds the replacement character.
  // The issue count below shows that such an inherited path raises no issue of its own.
  EXPECT_EQ(recording.last(lossy + "/inner").logicalBytes, 7u);
  EXPECT_EQ(recording.issues().size(), 1u);
}

// The checking half of the mount test, run where `outer/mnt` is a tmpfs holding `inside` and
// `outer/before` has 4 bytes.
void check_mount_boundary_walk(const std::string& root) {
  Recording recording = scan(root);
  ASSERT_TRUE(recording.result) << recording.result.error();
  const auto sendings = recording.nodes("outer/mnt");
  ASSERT_EQ(sendings.size(), 1u) << "a mount boundary is sent once, as discovered";
  const Node& mount = sendings.front();
  EXPECT_EQ(mount.kind, "directory");
  EXPECT_EQ(mount.logicalBytes, 0u);
  EXPECT_EQ(mount.allocatedBytes, 0u);
  EXPECT_FALSE(mount.complete);
  const std::size_t node = recording.find([](const ScanEvent& event) { return is_node(event, "outer/mnt"); });
  ASSERT_LT(node + 1, recording.events.size());
  // Here the issue follows its node, unlike the issue for a non-Unicode name, which precedes it.
  EXPECT_EQ(std::get<IssueEvent>(recording.events[node + 1]),
            (IssueEvent{"outer/mnt", "mountBoundarySkipped",
                        "Another filesystem or a virtual system directory was excluded; scan that filesystem "
                        "separately."}));
  EXPECT_TRUE(recording.nodes("outer/mnt/inside").empty()) << "not entered";
  const Node outer = recording.last("outer");
  EXPECT_FALSE(outer.complete);
  // The mount point counts as a directory although it was not entered; the 4 bytes below are those
  // of `outer/before` alone.
  EXPECT_EQ(outer.directories, 1u);
  EXPECT_EQ(outer.logicalBytes, 4u);
  const Node root_node = recording.last(".");
  EXPECT_FALSE(root_node.complete);
  EXPECT_TRUE(root_node.allocatedBytes.has_value()) << "allocated totals stay known";
}

TEST(ScanDirectory, DirectoryOnAnotherFileSystemIsNotEntered) {
  // Must come first: the rerun enters this same test, and without the early return it would
  // prepare a tree and start yet another rerun.
  if (const std::string fixture = fixture_of_rerun(); !fixture.empty()) {
    return check_mount_boundary_walk(fixture);
  }
  if (std::system("unshare --mount --propagation private true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "unshare --mount is not available here";
  }
  TempTree tree;
  tree.dir("outer/mnt");
  tree.file("outer/before", 4);
  const std::string mount_point = tree.path("outer/mnt");
  // The tmpfs exists only in the child's private mount namespace and goes with it.
  const std::string prefix = "unshare --mount --propagation private sh -c 'mount -t tmpfs kestova-test " +
                             mount_point + " || exit 77; echo x > " + mount_point + "/inside; exec \"$@\"' sh";
  // The script in the prefix ends with `exec "$@"`, so the code is that of the rerun test, or 77
  // when the mount failed before it. The last `sh` of the prefix fills `$0`, which keeps the first
  // word of the command in `"$@"`.
  const int code = rerun_this_test(prefix, tree.path());
  if (code == 77) GTEST_SKIP() << "cannot mount a tmpfs here";
  EXPECT_EQ(code, 0);
}

void check_unreadable_walk(const std::string& root) {
  Recording recording = scan(root);
  ASSERT_TRUE(recording.result) << recording.result.error();
  auto issues = recording.issues();
  // Directory order is not fixed, so the issues are sorted by path before they are compared.
  std::sort(issues.begin(), issues.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  // The paths differ because the failures do: `locked` cannot be opened, so the folder itself is
  // reported, while `unsearchable` can be listed and the failure belongs to the entry inside it.
  const IssueEvent locked{"locked", "permissionDenied", "Permission denied (os error 13)"};
  const IssueEvent unsearchable{"unsearchable/entry", "permissionDenied", "Permission denied (os error 13)"};
  EXPECT_EQ(issues, (std::vector<IssueEvent>{locked, unsearchable}));

  const auto locked_nodes = recording.nodes("locked");
  ASSERT_EQ(locked_nodes.size(), 2u) << "discovered, then closed with no entries";
  EXPECT_FALSE(locked_nodes.back().complete);
  EXPECT_EQ(locked_nodes.back().files, 0u);
  EXPECT_TRUE(recording.nodes("unsearchable/entry").empty()) << "an unreadable entry gets no node";
  EXPECT_FALSE(recording.last("unsearchable").complete);
  // A readable file beside the locked folders stays complete; the gap spreads upwards to the root,
  // not sideways.
  EXPECT_TRUE(recording.last("plain").complete);
  EXPECT_FALSE(recording.last(".").complete);
}

TEST(ScanDirectory, UnreadableEntriesAreIssuesAndMakeTheirFoldersIncomplete) {
  if (const std::string fixture = fixture_of_rerun(); !fixture.empty()) return check_unreadable_walk(fixture);
  // Permission bits do not hold back root, so the walk has to run under an unprivileged user.
  const std::string drop = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  if (std::system((drop + " true >/dev/null 2>&1").c_str()) != 0) GTEST_SKIP() << "cannot drop privileges here";
  TempTree tree;
  tree.dir("locked");
  tree.file("locked/hidden", 3);
  tree.dir("unsearchable");
  tree.file("unsearchable/entry", 1);
  tree.file("plain", 2);
  // The rerun has another user ID, so others need read and search rights on the root or the walk
  // could not start.
  fs::permissions(tree.root(), fs::perms(0755));
  fs::permissions(tree.root() / "locked", fs::perms::none);
  fs::permissions(tree.root() / "unsearchable", fs::perms(0444));  // listable, but entries cannot be read
  // EXPECT and not ASSERT, so that the permissions below are restored even when the rerun fails.
  EXPECT_EQ(rerun_this_test(drop, tree.path()), 0);
  fs::permissions(tree.root() / "locked", fs::perms(0755));
  fs::permissions(tree.root() / "unsearchable", fs::perms(0755));
}

TEST(ScanDirectory, CancellingInTheMiddleClosesEveryOpenFolder) {
  TempTree tree;
  tree.dir("a/b/c");
  tree.file("a/b/c/deep", 1);
  CancelFlag cancel;
  std::vector<ScanEvent> events;
  Status result = scan_directory(tree.path(), cancel, [&](ScanEvent event) -> Status {
    // Set from inside the sink, at the moment `a/b` is discovered and before its entries are read.
    // The closing node of `a/b` sets it again, which changes nothing.
    if (is_node(event, "a/b")) cancel.set();
    events.push_back(std::move(event));
    return {};
  });
  ASSERT_TRUE(result);
  Recording recording{events, {}};
  EXPECT_TRUE(recording.nodes("a/b/c").empty()) << "no entry is read once the flag is seen";
  // Guards `events.end() - 5`, which would be out of range on a shorter stream.
  ASSERT_GE(events.size(), 5u);
  const std::vector<ScanEvent> tail(events.end() - 5, events.end());
  // Starts from the nodes as discovered, so `complete` is expected to stay false. Only the
  // directory counts differ on closing: none below `a/b`, 1 below `a`, and 2 below the root.
  Node b = recording.nodes("a/b").front(), a = recording.nodes("a").front(), root = recording.nodes(".").front();
  a.directories = 1;
  root.directories = 2;
  // Three entries, all directories: the root, `a` and `a/b`. The unread `a/b/c` is not counted.
  const ProgressEvent progress{3, 0, 3, 0, "."};
  EXPECT_EQ(tail, (std::vector<ScanEvent>{NodeEvent{b}, NodeEvent{a}, NodeEvent{root}, progress,
                                          FinishedEvent{true}}));
}

TEST(ScanDirectory, ProgressAfterAQuarterSecondFollowsSnapshotsOfEveryOpenFolder) {
  TempTree tree;
  tree.dir("a/b/c");
  tree.file("a/b/c/f", 7);
  const auto space = allocated_size(tree.path("a/b/c/f"));
  std::vector<ScanEvent> events;
  Status result = scan_directory(tree.path(), CancelFlag(), [&](ScanEvent event) -> Status {
    // Holding the walk here makes the progress interval pass right after this entry.
    if (is_node(event, "a/b/c/f")) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    events.push_back(std::move(event));
    return {};
  });
  ASSERT_TRUE(result);
  Recording recording{events, {}};
  const std::size_t file = recording.find([](const ScanEvent& event) { return is_node(event, "a/b/c/f"); });
  // The five events compared are at `file + 1` to `file + 5`, so the stream must hold at least
  // `file + 6`.
  ASSERT_LE(file + 6, events.size());
  const std::vector<ScanEvent> following(events.begin() + file + 1, events.begin() + file + 6);
  // Each snapshot counts the open folder below it as one more directory; the root's covers everything.
  const auto snapshot = [&](const std::string& path, std::uint64_t directories) {
    // Built from the node as discovered, so a snapshot is expected to carry running totals while
    // `complete` is still false.
    Node node = recording.nodes(path).front();
    node.files = 1;
    node.logicalBytes = 7;
    node.allocatedBytes = space;
    node.directories = directories;
    return NodeEvent{node};
  };
  // Snapshots go from the deepest open folder up to the root, then comes progress. Its 5 entries
  // are the root, `a`, `a/b`, `a/b/c` and the file; its 4 directories include the root, whose own
  // node says 3.
  EXPECT_EQ(following, (std::vector<ScanEvent>{snapshot("a/b/c", 0), snapshot("a/b", 1), snapshot("a", 2),
                                               snapshot(".", 3), ProgressEvent{5, 1, 4, 7, "a/b/c/f"}}));
}

TEST(ScanDirectory, SinkErrorStopsTheWalkAtOnce) {
  TempTree tree;
  tree.dir("d/e");
  tree.file("d/e/f", 1);
  tree.file("g", 1);
  int calls = 0;
  Status result = scan_directory(tree.path(), CancelFlag(), [&](ScanEvent) -> Status {
    // The first two events are accepted and the third is refused.
    return ++calls == 3 ? Status(make_error("the store is full")) : Status();
  });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "the store is full");
  // Exactly three calls: after the error no closing node, progress or finished event may reach the
  // sink.
  EXPECT_EQ(calls, 3);
}

TEST(ScanDirectory, TotalsAgreeWithTheFinalProgressAfterACompleteWalk) {
  TempTree tree;
  tree.dir("x/y/z");
  tree.dir("empty");
  tree.file("top", 100);
  tree.file("x/mid", 2000);
  tree.file("x/y/z/low", 30000);
  // `x/mid` now has two names, which tells the totals apart: its 2000 logical bytes count twice,
  // its space once.
  fs::create_hard_link(tree.root() / "x/mid", tree.root() / "x/y/mid-again");
  fs::create_symlink("top", tree.root() / "x/link");

  Recording recording = scan(tree.path());
  ASSERT_TRUE(recording.result);
  const auto& events = recording.events;
  ASSERT_GE(events.size(), 2u);
  ASSERT_TRUE(std::holds_alternative<FinishedEvent>(events.back()));
  EXPECT_FALSE(std::get<FinishedEvent>(events.back()).cancelled);
  const auto& progress = std::get<ProgressEvent>(events[events.size() - 2]);
  EXPECT_EQ(progress.currentPath, ".");

  std::map<std::int64_t, Node> latest;
  std::set<std::int64_t> seen = {};
  std::int64_t highest = -1;
  for (const auto& event : events) {
    auto* sent = std::get_if<NodeEvent>(&event);
    if (sent == nullptr) continue;
    const Node& node = sent->node;
    // True at the first sending of an ID; later sendings of the same node skip the order checks.
    if (!latest.count(node.id)) {
      // The test for ID 0 comes first because the root has no parent, and `*node.parentId` must
      // not be evaluated for it.
      EXPECT_TRUE(node.id == 0 || latest.count(*node.parentId)) << "parent before child: " << node.path;
      EXPECT_GT(node.id, highest) << "ids in discovery order";
      highest = node.id;
    }
    // Overwrites earlier sendings, so after the loop the map holds the final state of each node.
    latest[node.id] = node;
  }
  const Node& root = latest.at(0);
  EXPECT_TRUE(root.complete);
  EXPECT_EQ(root.files, progress.files);
  EXPECT_EQ(root.directories + 1, progress.directories);
  EXPECT_EQ(root.logicalBytes, progress.logicalBytes);
  // IDs start at 0 and leave no gaps. Here the root, 4 folders, 4 files and 1 link make 10
  // entries, so the highest ID is 9.
  EXPECT_EQ(progress.entries, static_cast<std::uint64_t>(highest) + 1);
  EXPECT_EQ(root.files, 4u);
  EXPECT_EQ(root.directories, 4u);
  EXPECT_EQ(root.logicalBytes, 100u + 2000 + 2000 + 30000);

  std::uint64_t file_space = 0;
  // Sums files alone, so the root's allocated total must not include space taken by the folders
  // themselves. One of the two hard links contributes 0, which makes the plain sum agree.
  for (const auto& [id, node] : latest) {
    if (node.kind == "file") file_space += node.allocatedBytes.value();
  }
  EXPECT_EQ(root.allocatedBytes, file_space);
}

TEST(ScanDirectory, DeepTreeScans) {
  prepare_process();  // one descriptor per open directory
  // On a journalled disk, removing 2,000 nested folders takes seconds; a tmpfs does it at once.
  TempTree tree(fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path());
  std::string deepest;
  for (int level = 0; level < 2000; ++level) {
    // Gives "d", "d/d" and so on, ending at 1 + 1999 * 2 = 3999 characters. Linux limits a path to
    // 4096 bytes, so the tree's own path must stay short and there is little room for more levels.
    deepest += level == 0 ? "d" : "/d";
    fs::create_directory(tree.root() / deepest);
  }
  Node root;
  std::size_t deepest_path = 0;
  // Keeps just the latest root node and the longest path, since recording thousands of nodes with
  // paths this long would cost much memory.
  Status result = scan_directory(tree.path(), CancelFlag(), [&](ScanEvent event) -> Status {
    if (auto* sent = std::get_if<NodeEvent>(&event)) {
      if (sent->node.id == 0) root = sent->node;
      deepest_path = std::max(deepest_path, sent->node.path.size());
    }
    return {};
  });
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(root.complete);
  EXPECT_EQ(root.directories, 2000u);
  // The longest path sent matches the deepest folder created, so the walk got to the bottom and
  // cut no path short.
  EXPECT_EQ(deepest_path, deepest.size());
}

}  // namespace
}  // namespace kestova
