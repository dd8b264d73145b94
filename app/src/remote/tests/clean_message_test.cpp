#include <gtest/gtest.h>

#include "kestova/remote/process_runner.h"

namespace kestova {
namespace {

TEST(CleanMessage, Table) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"Permission denied (publickey).\r\n", "Permission denied (publickey)."},
      {"line one\r\nline two\r\n", "line one\nline two"},
      {std::string("a\0b\x1b[0m\x7f", 8) + "c", "ab[0mc"},
      {"tab\tkept", "tab\tkept"},
      // C1 controls (U+0080 to U+009F) go too; other non-ASCII stays.
      {"x\xC2\x85y\xC2\x9Fz \xC3\xA9", "xyz \xC3\xA9"},
      // Unicode white space is trimmed at both ends, not inside.
      {"\xE3\x80\x80 \xC2\xA0\n mid dle \xE2\x80\xA8\t", "mid dle"},
      {"\r\n\r\n", ""},
      {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_message(c.input), c.expected) << c.input;
}

TEST(CleanMessage, KeepsAtMost4096CharactersNotBytes) {
  std::string many_controls(100, '\r');
  std::string text = many_controls;
  for (int i = 0; i < 5000; ++i) text += "\xC3\xA9";  // two bytes each
  const std::string cleaned = clean_message(text);
  EXPECT_EQ(cleaned.size(), 4096u * 2);
  // The limit is counted before trimming: trailing kept spaces are cut after the cut.
  EXPECT_EQ(clean_message(std::string(4095, 'a') + "  b"), std::string(4095, 'a'));
}

}  // namespace
}  // namespace kestova
