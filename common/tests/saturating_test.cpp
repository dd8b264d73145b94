/*
 * Checks that unsigned addition stops at the largest value instead of wrapping, for plain and
 * optional operands.
 */
#include "kestova/common/saturating.h"

#include <gtest/gtest.h>

namespace kestova {
namespace {

TEST(Saturating, StopsAtTheLargestValueAndKeepsUnknownSums) {
  constexpr auto max = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(saturating_add(std::uint64_t{2}, std::uint64_t{3}), 5u);
  EXPECT_EQ(saturating_add(max - 1, std::uint64_t{1}), max);
  EXPECT_EQ(saturating_add(max, max), max);
  using Opt = std::optional<std::uint64_t>;
  EXPECT_EQ(saturating_add(Opt{4}, Opt{5}), Opt{9});
  // An absent operand makes the sum absent; it is not counted as 0, which would give 5.
  EXPECT_EQ(saturating_add(Opt{}, Opt{5}), std::nullopt);
  EXPECT_EQ(saturating_add(Opt{max}, Opt{1}), Opt{max});
}

}  // namespace
}  // namespace kestova
