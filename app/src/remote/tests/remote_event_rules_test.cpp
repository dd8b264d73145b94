/*
 * Tests the checks that a remote helper's scan events must pass, from the narrowest to the widest.
 * The first tests judge one path or one event by itself, then fits_page_numbers is tried at the
 * edges of its number range. The last test parses JSON lines and feeds them in order to one
 * RemoteStreamRules object, which remembers earlier events and so can refuse a line that is fine
 * alone. Its lines come from the node() and progress() builders.
 */
#include "kestova/remote/remote_event_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestova/scanner.h"

namespace kestova {
namespace {

TEST(IsSafeRelativePathTest, Table) {
  // A ".." counts only as a whole part between slashes, so "..x/y.." passes, and a backslash is an
  // ordinary character, so "a\..\b" is a single part. Empty parts are refused wherever the extra
  // slash stands. The NUL row gives its length, since a plain literal would end at "a" and pass.
  // 32,768 bytes is the last length allowed.
  const std::pair<std::string, bool> cases[] = {
      {".", true},          {"a", true},          {"a/./b", true},       {"a\\..\\b", true},
      {"a/b/c", true},      {"..x/y..", true},    {"", false},           {"/a", false},
      {"a//b", false},      {"a/", false},        {"..", false},         {"a/../b", false},
      {"a/..", false},      {std::string("a\0b", 3), false},
      {std::string(32768, 'p'), true},              {std::string(32769, 'p'), false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(is_safe_relative_path(path), expected) << path;
}

// A valid file node when the id is positive and the parent is 0; tests then spoil one field at a
// time, so a refusal points to that field.
Node child(std::int64_t id, std::optional<std::int64_t> parent) {
  Node node;
  node.id = id;
  node.parentId = parent;
  node.name = "n";
  node.path = "n";
  node.kind = "file";
  return node;
}

// The id and parentId keep Node's defaults, which have to describe a root for NodeRules to pass.
Node root() {
  Node node;
  node.name = "r";
  node.path = ".";
  node.kind = "directory";
  return node;
}

TEST(RemoteEventRulesTest, NodeRules) {
  // Takes the node by value, so a test can go on changing its own copy after each call.
  const auto accepts = [](Node node) { return is_acceptable_remote_event(NodeEvent{std::move(node)}); };
  EXPECT_TRUE(accepts(root()));
  EXPECT_TRUE(accepts(child(5, 0)));
  // Node 5 may hang below 4 but not below itself or a negative id. Leaving the parent out does not
  // turn 5 or -5 into a root.
  EXPECT_TRUE(accepts(child(5, 4)));
  EXPECT_FALSE(accepts(child(5, 5)));
  EXPECT_FALSE(accepts(child(5, -1)));
  EXPECT_FALSE(accepts(child(-5, std::nullopt)));
  EXPECT_FALSE(accepts(child(5, std::nullopt)));
  EXPECT_FALSE(accepts(child(0, std::nullopt)));  // a root must be "." and a directory

  // The root's form is bound both ways: a root must be a directory, and a node with a parent may
  // not use the path ".".
  Node root_as_file = root();
  root_as_file.kind = "file";
  EXPECT_FALSE(accepts(root_as_file));
  Node child_at_root_path = child(3, 0);
  child_at_root_path.path = ".";
  EXPECT_FALSE(accepts(child_at_root_path));

  for (const char* kind : {"file", "link", "special", "directory"}) {
    Node node = child(1, 0);
    node.kind = kind;
    EXPECT_TRUE(accepts(node)) << kind;
  }
  // Kinds match exactly, including case.
  for (const char* kind : {"File", "device", ""}) {
    Node node = child(1, 0);
    node.kind = kind;
    EXPECT_FALSE(accepts(node)) << kind;
  }

  // The path stays "n" while the name changes, and the long name still passes: one event alone is
  // not checked for a name that fits its path. That is left to RemoteStreamRules.
  Node named = child(1, 0);
  named.name = std::string(32768, 'n');
  EXPECT_TRUE(accepts(named));
  named.name += 'n';
  EXPECT_FALSE(accepts(named));
  named.name = "";
  EXPECT_FALSE(accepts(named));
  named.name = std::string("a\0b", 3);
  EXPECT_FALSE(accepts(named));

  Node escaping = child(1, 0);
  escaping.path = "../etc";
  EXPECT_FALSE(accepts(escaping));

  // A row of 128 nines is no date and still passes, so the text's length is what counts here; one
  // more character is refused.
  Node dated = child(1, 0);
  dated.modified = std::string(128, '9');
  EXPECT_TRUE(accepts(dated));
  dated.modified->push_back('9');
  EXPECT_FALSE(accepts(dated));
}

TEST(RemoteEventRulesTest, IssueProgressAndFinishedRules) {
  // The second and third fields may be empty, with limits of 128 and 32,768 bytes, both inclusive.
  // The path follows the same rules as a node's.
  EXPECT_TRUE(is_acceptable_remote_event(IssueEvent{"a/./b", "", ""}));
  EXPECT_TRUE(is_acceptable_remote_event(IssueEvent{".", std::string(128, 'k'), std::string(32768, 'm')}));
  EXPECT_FALSE(is_acceptable_remote_event(IssueEvent{".", std::string(129, 'k'), ""}));
  EXPECT_FALSE(is_acceptable_remote_event(IssueEvent{".", "", std::string(32769, 'm')}));
  for (const char* path : {"", "/etc", "a//b", "a/../b"}) {
    EXPECT_FALSE(is_acceptable_remote_event(IssueEvent{path, "ioError", "m"})) << path;
  }
  EXPECT_TRUE(is_acceptable_remote_event(ProgressEvent{1, 0, 1, 0, "."}));
  EXPECT_FALSE(is_acceptable_remote_event(ProgressEvent{1, 0, 1, 0, "/"}));
  EXPECT_TRUE(is_acceptable_remote_event(FinishedEvent{true}));
}

TEST(RemoteEventRulesTest, IdsAndCountsMustFitThePagesNumbers) {
  // Up to 2^53 - 1, or 9,007,199,254,740,991, a double holds every whole number exactly; from 2^53
  // on, neighbouring integers can become the same value.
  constexpr std::int64_t kLargest = (std::int64_t{1} << 53) - 1;
  constexpr std::uint64_t kBeyond = std::uint64_t{1} << 53;
  const auto with = [](std::int64_t id, std::int64_t parent, std::uint64_t files, std::uint64_t directories) {
    Node node = child(id, parent);
    node.files = files;
    node.directories = directories;
    return ScanEvent(NodeEvent{std::move(node)});
  };
  // The check guards the upper end: -5 passes here, though the rules for one event refuse a
  // negative id. In a progress event the first three counts are limited, but the fourth passes
  // even at UINT64_MAX.
  const std::pair<const char*, std::pair<ScanEvent, bool>> cases[] = {
      {"largest id and parent", {with(kLargest, kLargest - 1, 1, 0), true}},
      {"id beyond", {with(kLargest + 1, 0, 1, 0), false}},
      {"parent beyond", {with(kLargest + 2, kLargest + 1, 1, 0), false}},
      {"largest id of all", {with(INT64_MAX, 0, 1, 0), false}},
      {"negative id left to the rules", {with(-5, 0, 1, 0), true}},
      {"files beyond", {with(1, 0, kBeyond, 0), false}},
      {"directories beyond", {with(1, 0, 0, UINT64_MAX), false}},
      {"largest counts", {ProgressEvent{kBeyond - 1, kBeyond - 1, kBeyond - 1, UINT64_MAX, "."}, true}},
      {"entries beyond", {ProgressEvent{kBeyond, 0, 1, 0, "."}, false}},
      {"files beyond in progress", {ProgressEvent{1, UINT64_MAX, 1, 0, "."}, false}},
      {"directories beyond in progress", {ProgressEvent{1, 0, kBeyond, 0, "."}, false}},
      {"issue", {IssueEvent{".", "k", "m"}, true}},
  };
  for (const auto& [name, c] : cases) EXPECT_EQ(fits_page_numbers(c.first), c.second) << name;
}

// One node line of a helper: id, parent ("null" for the root), name, path, kind, logical bytes, files, folders.
std::string node(const std::string& id, const std::string& parent, const std::string& name, const std::string& path,
                 const std::string& kind = "file", int logical = 0, int files = 0, int directories = 0) {
  // Values go into the JSON unescaped, and the parent without quotes so that "null" works. A
  // backslash in a name must therefore be escaped for JSON as well as for C++: "f\\\\g" here is
  // f\\g in the line and f\g once parsed.
  return R"({"event":"node","node":{"id":)" + id + R"(,"parentId":)" + parent + R"(,"name":")" + name +
         R"(","path":")" + path + R"(","kind":")" + kind + R"(","logicalBytes":)" + std::to_string(logical) +
         R"(,"allocatedBytes":null,"files":)" + std::to_string(files) + R"(,"directories":)" +
         std::to_string(directories) + R"(,"modified":null,"complete":false,"shared":false}})";
}

// The path is fixed and valid, so a refusal can only come from the counts.
std::string progress(int entries, int files, int directories, int logical) {
  return R"({"event":"progress","entries":)" + std::to_string(entries) + R"(,"files":)" + std::to_string(files) +
         R"(,"directories":)" + std::to_string(directories) + R"(,"logicalBytes":)" + std::to_string(logical) +
         R"(,"currentPath":"."})";
}

// The root may be named "/", although a slash in a child's name, as in "x/y", is refused.
const std::string kRootLine = node("0", "null", "/", ".", "directory");
const std::string kFinishedLine = R"({"event":"finished","cancelled":false})";

struct PeerCase {
  const char* name;
  std::vector<std::string> lines;  // after the root's first line
  int refused_at;                  // index in `lines` of the first refused line; -1 when all pass
};

// Streams a peer might send, each line already within the rules for one event alone: the rules between the
// events are what refuse a tree that no file system has.
TEST(RemoteStreamRulesTest, PeerLines) {
  // A node may be sent again with new totals, and the last sending counts. Totals are compared
  // only at the finished line, because a parent's snapshot may lag behind its children: the
  // 100-byte child under a 1-byte root is refused at index 2, not at the root's line. A folder
  // counts itself as well as those below it, so d holding e makes two and a root claiming one
  // fails. Names, parents and falling progress counts are refused at once.
  const std::vector<PeerCase> cases = {
      {"a helper's stream, snapshots smaller than what came below them",
       {node("1", "0", "d", "d", "directory"), node("2", "1", "f\\\\g", "d/f\\\\g", "file", 7, 1),
        progress(3, 1, 2, 7), node("1", "0", "d", "d", "directory", 7, 1), kRootLine,
        node("3", "0", "a.txt", "a.txt", "file", 5, 1), node("1", "0", "d", "d", "directory", 7, 1),
        node("0", "null", "/", ".", "directory", 12, 2, 1), progress(4, 2, 2, 12), kFinishedLine},
       -1},
      {"a Windows root named by its full path", {node("0", "null", "C:\\\\", ".", "directory"), kFinishedLine}, -1},
      {"node named ..", {node("1", "0", "d", "d", "directory"), node("2", "1", "..", "d/x")}, 1},
      {"node named .", {node("1", "0", "d", "d", "directory"), node("2", "1", ".", "d/.")}, 1},
      {"name holding a slash", {node("1", "0", "x/y", "x/y")}, 0},
      {"name not the last part of the path",
       {node("1", "0", "a", "a", "directory"), node("2", "1", "secret", "b/secret")}, 1},
      {"path another folder's below the root", {node("1", "0", "a", "b/a")}, 0},
      {"parent never sent", {node("2", "1", "a", "d/a")}, 0},
      {"parent sent after its child", {node("2", "1", "a", "d/a"), node("1", "0", "d", "d", "directory")}, 0},
      {"parent a file", {node("1", "0", "f", "f"), node("2", "1", "x", "f/x")}, 1},
      {"child larger than its parent",
       {node("1", "0", "big", "big", "file", 100, 1), node("0", "null", "/", ".", "directory", 1, 1), kFinishedLine},
       2},
      {"more files below than the parent counts",
       {node("1", "0", "d", "d", "directory", 0, 3), node("0", "null", "/", ".", "directory", 0, 1, 1),
        kFinishedLine},
       2},
      {"more folders below than the parent counts",
       {node("1", "0", "d", "d", "directory"), node("2", "1", "e", "d/e", "directory"),
        node("1", "0", "d", "d", "directory", 0, 0, 1), node("0", "null", "/", ".", "directory", 0, 0, 1),
        kFinishedLine},
       4},
      {"child below a folder whose last sending is smaller",
       {node("1", "0", "d", "d", "directory"), node("2", "1", "f", "d/f", "file", 9, 1),
        node("1", "0", "d", "d", "directory", 9, 1), node("0", "null", "/", ".", "directory", 9, 1, 1),
        node("1", "0", "d", "d", "directory", 0, 0), kFinishedLine},
       5},
      {"entries go backwards", {progress(5, 1, 1, 1), progress(4, 1, 1, 1)}, 1},
      {"files go backwards", {progress(5, 2, 1, 1), progress(5, 1, 1, 1)}, 1},
      {"folders go backwards", {progress(5, 1, 2, 1), progress(5, 1, 1, 1)}, 1},
      {"bytes go backwards", {progress(5, 1, 1, 9), progress(5, 1, 1, 8)}, 1},
  };
  for (const PeerCase& c : cases) {
    // Each case needs its own object, since ids, totals and progress from an earlier case would
    // change the verdict.
    auto rules = RemoteStreamRules::open();
    ASSERT_TRUE(rules) << rules.error();
    int refused_at = -1;
    // The root goes first so that parent 0 is known to the lines that follow.
    std::vector<std::string> lines = {kRootLine};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    for (std::size_t i = 0; i < lines.size() && refused_at < 0; ++i) {
      auto event = scan_event_from_json(lines[i]);
      // These two assertions show that the line parses and passes alone, so a later refusal comes
      // from what was sent before it.
      ASSERT_TRUE(event) << c.name << ": " << lines[i];
      ASSERT_TRUE(is_acceptable_remote_event(*event)) << c.name << ": " << lines[i];
      // The index i also counts the root line, so one is taken off: in the ".." case the bad node
      // is at i = 2 and gives 1. The loop then stops, and nothing is fed after a refusal.
      if (!rules->accepts(*event)) refused_at = static_cast<int>(i) - 1;
    }
    EXPECT_EQ(refused_at, c.refused_at) << c.name;
  }
}

}  // namespace
}  // namespace kestova
