#include "kestova/store/browse.h"

#include <gtest/gtest.h>

#include "store_fixture.h"

namespace kestova {
namespace {

using testing::make_node;

class Browse : public testing::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    ASSERT_TRUE(execute_batch(db_, kBeginImmediate));
    const NodeInfo nodes[] = {
        make_node(0, std::nullopt, "alpha", "directory", "5000", "9999"),
        make_node(1, 0, "beta", "file", "100", "4096"),
        make_node(2, 0, "Alpha", "file", "100", std::nullopt),
        make_node(3, 0, "alpha", "file", "100", "8192"),
        make_node(4, 0, "big", "file", "1000", "0"),
        make_node(5, 0, "small", "file", "9", "9"),
        make_node(6, 0, "dir", "directory", "1", "1"),
        make_node(7, 6, "a_b", "file", "1", "1"),
        make_node(8, 6, "axb", "file", "1", "1"),
        make_node(9, 6, "100%", "file", "1", "1"),
        make_node(10, 6, "back\\slash", "file", "1", "1"),
        make_node(11, 6, "x Alpha", "file", "1", "1"),
    };
    for (const auto& node : nodes) ASSERT_TRUE(save_node(db_, "s", node));
    ASSERT_TRUE(save_node(db_, "other", make_node(12, 0, "alpha elsewhere", "file", "1", "1")));
    ASSERT_TRUE(execute_batch(db_, kCommit));
  }

  BrowseResult browse(std::int64_t node, std::string_view search, std::uint32_t offset, std::uint32_t limit,
                      std::string_view metric = "logical") {
    auto result = browse_folder(db_, "s", node, search, offset, limit, metric);
    EXPECT_TRUE(result) << result.error();
    return result ? std::move(*result) : BrowseResult{};
  }

  static std::vector<std::int64_t> ids(const std::vector<NodeInfo>& nodes) {
    std::vector<std::int64_t> result;
    for (const auto& node : nodes) result.push_back(node.id);
    return result;
  }
};

TEST_F(Browse, BothOrdersWithTiesByNameWithoutCaseThenId) {
  using Ids = std::vector<std::int64_t>;
  // 1000 before 100 before 9: numeric order of the decimal texts, not their text order.
  EXPECT_EQ(ids(browse(0, "", 0, 100).children), (Ids{4, 2, 3, 1, 5, 6}));
  EXPECT_EQ(ids(browse(0, "", 0, 100, "Allocated").children), (Ids{4, 2, 3, 1, 5, 6})) << "only exactly allocated";
  // Known allocated sizes first, largest first; the absent one last whatever its logical size.
  EXPECT_EQ(ids(browse(0, "", 0, 100, "allocated").children), (Ids{3, 1, 5, 6, 4, 2}));
}

TEST_F(Browse, PagesClampTheLimitAndCountEveryChild) {
  using Ids = std::vector<std::int64_t>;
  auto page = browse(0, "", 1, 2);
  EXPECT_EQ(ids(page.children), (Ids{2, 3}));
  EXPECT_EQ(page.totalChildren, 6u);
  EXPECT_EQ(browse(0, "", 0, 0).children.size(), 1u);
  auto past = browse(0, "", 100, 10);
  EXPECT_TRUE(past.children.empty());
  EXPECT_EQ(past.totalChildren, 6u);
  EXPECT_TRUE(page.ancestors.empty());
  EXPECT_EQ(page.node.name, "alpha");
}

TEST_F(Browse, SearchMatchesLiterallyAcrossTheScanButNeverTheRoot) {
  using Ids = std::vector<std::int64_t>;
  struct Case {
    std::string search;
    Ids expected;
  };
  const Case cases[] = {
      {"alpha", {2, 3, 11}},  // root "alpha" and the other scan's node excluded
      {"a_b", {7}},           // the underscore is not a wildcard: "axb" does not match
      {"%", {9}},
      {"\\", {10}},
      {" a", {11}},           // the leading space stays in the pattern; ASCII case is ignored
      {"ALPHA ", {}},
      {std::string(1, '\0'), {}},  // no name holds a NUL, so nothing matches it, nor what stands before it
      {std::string("al\0", 3), {}},
      {std::string(" \0", 2), {}},
  };
  for (const auto& c : cases) {
    auto page = browse(6, c.search, 0, 100);
    EXPECT_EQ(ids(page.children), c.expected) << c.search;
    EXPECT_EQ(page.totalChildren, c.expected.size()) << c.search;
    EXPECT_EQ(page.node.id, 6);
    EXPECT_EQ(ids(page.ancestors), (Ids{0}));
  }
  // Blank texts, Unicode spaces included, browse the folder.
  for (std::string blank : {"", " \t\n", "\xc2\xa0\xe3\x80\x80"}) {
    EXPECT_EQ(ids(browse(6, blank, 0, 100).children), (Ids{9, 7, 8, 10, 11})) << blank;
  }
}

// A chain as deep as a scan can store opens (5,000 levels here, deeper than any fixed count would allow), and
// its answer names the root and the nearest ancestors only; a loop, or a parent whose id is not below its
// child's (which no scan writes), fails.
TEST_F(Browse, DeepChainsOpenAndBrokenChainsFail) {
  using Ids = std::vector<std::int64_t>;
  ASSERT_TRUE(execute_batch(db_, kBeginImmediate));
  // A chain below node 6: ids 100.. each the child of the one before.
  std::int64_t parent = 6;
  for (std::int64_t id = 100; id < 100 + 5000; ++id) {
    ASSERT_TRUE(save_node(db_, "s", make_node(id, parent, "d", "directory", "0", "0")));
    parent = id;
  }
  ASSERT_TRUE(save_node(db_, "s", make_node(9000, 9000, "loop", "directory", "0", "0")));
  ASSERT_TRUE(save_node(db_, "s", make_node(9001, 8999, "orphan", "file", "0", "0")));
  ASSERT_TRUE(save_node(db_, "s", make_node(9002, 9003, "upwards", "directory", "0", "0")));
  ASSERT_TRUE(save_node(db_, "s", make_node(9003, 6, "later", "directory", "0", "0")));
  ASSERT_TRUE(execute_batch(db_, kCommit));

  struct Case {
    std::int64_t node;
    Ids ancestors;
  };
  const Case cases[] = {
      // 5,001 levels below the root: the root, then the eight nearest.
      {100 + 4999, {0, 5091, 5092, 5093, 5094, 5095, 5096, 5097, 5098}},
      // Nine levels: the root and all eight others, with no gap.
      {106, {0, 6, 100, 101, 102, 103, 104, 105}},
      {107, {0, 6, 100, 101, 102, 103, 104, 105, 106}},
      {108, {0, 100, 101, 102, 103, 104, 105, 106, 107}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids(browse(c.node, "", 0, 1).ancestors), c.ancestors) << c.node;

  for (std::int64_t node : {9000, 9002}) {
    auto failed = browse_folder(db_, "s", node, "", 0, 1, "logical");
    ASSERT_FALSE(failed) << node;
    EXPECT_EQ(failed.error(), "Invalid folder ancestry.");
  }
  auto orphan = browse_folder(db_, "s", 9001, "", 0, 1, "logical");
  ASSERT_FALSE(orphan);
  EXPECT_EQ(orphan.error(), "This folder is not available yet.");
}

TEST_F(Browse, OneUnreadableChildFailsThePage) {
  ASSERT_TRUE(execute_batch(db_, "UPDATE nodes SET info='[1]' WHERE scan_id='s' AND id=5"));
  auto failed = browse_folder(db_, "s", 0, "", 0, 100, "logical");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "invalid length 1, expected struct NodeInfo with 12 elements at line 1 column 3");
}

}  // namespace
}  // namespace kestova
