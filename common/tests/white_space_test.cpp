#include "kestova/common/white_space.h"

#include <gtest/gtest.h>

namespace kestova {
namespace {

TEST(WhiteSpace, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_unicode_white_space(" \t\n/data\r "), "/data");
  EXPECT_EQ(trim_unicode_white_space("\xC2\xA0\xE3\x80\x80x\xE2\x80\xA8"), "x");  // no-break, ideographic, line separator
  EXPECT_EQ(trim_unicode_white_space("\xE2\x80\x8B" "x"), "\xE2\x80\x8B" "x");    // zero-width space is not white space
  EXPECT_EQ(trim_unicode_white_space("   "), "");
  EXPECT_EQ(trim_unicode_white_space("\xFF "), "\xFF");
}

}  // namespace
}  // namespace kestova
