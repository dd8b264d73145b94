#include "kestova/remote/remote_event_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace kestova {
namespace {

TEST(IsSafeRelativePathTest, Table) {
  const std::pair<std::string, bool> cases[] = {
      {".", true},          {"a", true},          {"a/./b", true},       {"a\\..\\b", true},
      {"a/b/c", true},      {"..x/y..", true},    {"", false},           {"/a", false},
      {"a//b", false},      {"a/", false},        {"..", false},         {"a/../b", false},
      {"a/..", false},      {std::string("a\0b", 3), false},
      {std::string(32768, 'p'), true},              {std::string(32769, 'p'), false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(is_safe_relative_path(path), expected) << path;
}

Node child(std::int64_t id, std::optional<std::int64_t> parent) {
  Node node;
  node.id = id;
  node.parentId = parent;
  node.name = "n";
  node.path = "n";
  node.kind = "file";
  return node;
}

Node root() {
  Node node;
  node.name = "r";
  node.path = ".";
  node.kind = "directory";
  return node;
}

TEST(RemoteEventRulesTest, NodeRules) {
  const auto accepts = [](Node node) { return is_acceptable_remote_event(NodeEvent{std::move(node)}); };
  EXPECT_TRUE(accepts(root()));
  EXPECT_TRUE(accepts(child(5, 0)));
  EXPECT_TRUE(accepts(child(5, 4)));
  EXPECT_FALSE(accepts(child(5, 5)));
  EXPECT_FALSE(accepts(child(5, -1)));
  EXPECT_FALSE(accepts(child(-5, std::nullopt)));
  EXPECT_FALSE(accepts(child(5, std::nullopt)));
  EXPECT_FALSE(accepts(child(0, std::nullopt)));  // a root must be "." and a directory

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
  for (const char* kind : {"File", "device", ""}) {
    Node node = child(1, 0);
    node.kind = kind;
    EXPECT_FALSE(accepts(node)) << kind;
  }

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

  Node dated = child(1, 0);
  dated.modified = std::string(128, '9');
  EXPECT_TRUE(accepts(dated));
  dated.modified->push_back('9');
  EXPECT_FALSE(accepts(dated));
}

TEST(RemoteEventRulesTest, IssueProgressAndFinishedRules) {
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
  constexpr std::int64_t kLargest = (std::int64_t{1} << 53) - 1;
  constexpr std::uint64_t kBeyond = std::uint64_t{1} << 53;
  const auto with = [](std::int64_t id, std::int64_t parent, std::uint64_t files, std::uint64_t directories) {
    Node node = child(id, parent);
    node.files = files;
    node.directories = directories;
    return ScanEvent(NodeEvent{std::move(node)});
  };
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

}  // namespace
}  // namespace kestova
