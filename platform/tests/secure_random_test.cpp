/*
 * Fills two zeroed buffers and compares them; at 4096 random bytes, a chance match or an all-zero
 * result is practically impossible.
 */
#include "kestova/platform/secure_random.h"

#include <gtest/gtest.h>

#include <array>

namespace kestova {
namespace {

TEST(SecureRandom, FillsLargeBuffersWithDifferentBytesEachTime) {
  std::array<std::uint8_t, 4096> first{};
  std::array<std::uint8_t, 4096> second{};
  ASSERT_TRUE(fill_secure_random(first));
  ASSERT_TRUE(fill_secure_random(second));
  EXPECT_NE(first, second);
  EXPECT_NE(first, decltype(first){}) << "all zero";
}

}  // namespace
}  // namespace kestova
