/*
 * Feeds typed paths to collapse_repeated_slashes and compares the answers: each run of slashes
 * shrinks to one, while a trailing slash, dot segments, backslashes and bytes that are not valid
 * UTF-8 pass through unchanged.
 */
#include "chosen_path.h"

#include <gtest/gtest.h>

namespace kestova::shell {
namespace {

TEST(ChosenPath, RepeatedSlashesCollapseAndNothingElseChanges) {
  const struct {
    std::string_view typed, answered;
  } cases[] = {
      {"/tmp/a/tree", "/tmp/a/tree"},
      {"//tmp/a/tree", "/tmp/a/tree"},
      {"///tmp//a////tree", "/tmp/a/tree"},
      {"/", "/"},
      {"//", "/"},
      {"/tmp/a/", "/tmp/a/"},
      {"/tmp/a//", "/tmp/a/"},
      {"//tmp/./a/../b", "/tmp/./a/../b"},
      {"/tmp/caf\xc3\xa9//r\xe9.json", "/tmp/caf\xc3\xa9/r\xe9.json"},
      {"/tmp/a b\\\\c", "/tmp/a b\\\\c"},
  };
  for (const auto& c : cases) EXPECT_EQ(collapse_repeated_slashes(c.typed), c.answered) << c.typed;
}

}  // namespace
}  // namespace kestova::shell
