/*
 * Checks the JSON output as exact text: first the escaping of single strings, then a whole object
 * built through one chained writer that appends to a caller's string.
 */
#include "kestova/common/json_writer.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestova {
namespace {

std::string escaped(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

TEST(JsonString, EscapesOnlyWhatTheStandardRequires) {
  struct Case {
    std::string_view input;
    std::string_view expected;
  };
  // The control-byte case passes its length because a plain literal would end at the NUL. The
  // slash, 0x7F and multi-byte UTF-8 must come through unescaped.
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string_view("\x1b\x01\x00", 3), R"("\u001b\u0001\u0000")"},
      {"a/b\x7f", "\"a/b\x7f\""},
      {"\xd0\x9f\xd1\x80\xe6\x97\xa5", "\"\xd0\x9f\xd1\x80\xe6\x97\xa5\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(escaped(c.input), c.expected) << c.input;
}

TEST(JsonWriter, WritesCompactMembersInOrder) {
  std::string out;
  JsonWriter w(out);
  // The largest 64-bit value must keep all its digits, which a double could not hold, and raw text
  // goes in as it stands, without quotes.
  w.begin_object()
      .key("id").number(std::int64_t{-3})
      .key("big").number(std::numeric_limits<std::uint64_t>::max())
      .key("none").number_or_null(std::optional<std::uint64_t>{})
      .key("list").begin_array().string("x").boolean(true).begin_object().end_object().end_array()
      .key("empty").begin_array().end_array()
      .key("raw").raw("{\"a\":1}")
      .end_object();
  EXPECT_EQ(out, R"({"id":-3,"big":18446744073709551615,"none":null,"list":["x",true,{}],"empty":[],"raw":{"a":1}})");
}

}  // namespace
}  // namespace kestova
