#include "../src/keyed_digest.h"

#include <gtest/gtest.h>

#include <string>

namespace kestova {
namespace {

// The reference vectors of SipHash-2-4: key 00 01 … 0f, message 00 01 … of the given length.
TEST(KeyedDigestTest, ReferenceVectors) {
  const DigestKey key{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
  std::string fifteen;
  for (char c = 0; c < 15; ++c) fifteen.push_back(c);
  EXPECT_EQ(keyed_digest(key, ""), 0x726fdb47dd0e0e31ULL);
  EXPECT_EQ(keyed_digest(key, fifteen), 0xa129ca6149be45e5ULL);
}

}  // namespace
}  // namespace kestova
