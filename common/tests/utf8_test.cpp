#include "kestova/common/utf8.h"

#include <gtest/gtest.h>

namespace kestova {
namespace {

TEST(Utf8, ValidityAndLossyConversion) {
  struct Case {
    std::string_view input;
    bool valid;
    std::string_view lossy;
  };
  const std::string_view fffd = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"ascii", true, "ascii"},
      {"\xc3\xa9t\xc3\xa9", true, "\xc3\xa9t\xc3\xa9"},
      {"\xf0\x9f\x98\x80", true, "\xf0\x9f\x98\x80"},
      {"a\xffz", false, "a\xEF\xBF\xBDz"},
      // A truncated three-byte sequence is one maximal subpart: one replacement.
      {"\xe6\x97", false, fffd},
      // An encoded surrogate (U+D800) is three ill-formed bytes.
      {"\xed\xa0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      // Overlong encodings are ill-formed.
      {"\xc0\xaf", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xf4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.input), c.valid) << testing::PrintToString(std::string(c.input));
    EXPECT_EQ(utf8_lossy(c.input), c.lossy) << testing::PrintToString(std::string(c.input));
  }
}

// Long ASCII runs are judged eight bytes at a time: a sequence at any place among them, whole or broken, at a
// word's edge or across it, and the bytes after it still count.
TEST(Utf8, SequencesAnywhereInLongAsciiRuns) {
  for (std::size_t at = 0; at <= 17; ++at) {
    const std::string before(at, 'a');
    const std::string after(17 - at, 'z');
    EXPECT_TRUE(is_valid_utf8(before + "\xc3\xa9" + after)) << at;
    EXPECT_TRUE(is_valid_utf8(before + "\xf0\x9f\x98\x80" + after)) << at;
    EXPECT_FALSE(is_valid_utf8(before + "\xff" + after)) << at;
    EXPECT_FALSE(is_valid_utf8(before + "\xc3" + after)) << at;
    EXPECT_FALSE(is_valid_utf8(before + "\xc3\xa9" + after + "\x80")) << at;
  }
}

}  // namespace
}  // namespace kestova
