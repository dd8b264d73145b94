/*
 * Checks the quick way of reading a scan event line against the general one. Each line of a table
 * goes through general_answer, which parses it with the scanner's reader and applies the remote
 * rules, and through check_event_line; verdict and event must agree. A further check on
 * node_event_of_fixed_line pins which lines the quick reader takes itself, so a reader that
 * declined every line would not pass unnoticed.
 */
#include "../src/checked_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../src/node_line.h"
#include "kestova/remote/remote_event_rules.h"
#include "kestova/scanner.h"

namespace kestova {
namespace {

// What the scanner's event reader and the remote rules make of a line: the answer the quick node reader
// must never change.
CheckedLine general_answer(std::string_view line) {
  auto event = scan_event_from_json(line);
  // An event whose numbers do not fit counts as no event at all, not as a broken rule, so this
  // check has to come before the rules.
  if (!event || !fits_page_numbers(*event)) return {CheckedLine::Verdict::NotAnEvent, {}};
  if (!is_acceptable_remote_event(*event)) return {CheckedLine::Verdict::BrokenRule, {}};
  return {CheckedLine::Verdict::Accepted, std::move(*event)};
}

// Stops right after the id's colon, so the text that follows supplies the id value itself; the
// unterminated-name case builds on it directly.
const std::string kHead = R"({"event":"node","node":{"id":)";

// The arguments are raw JSON text, not values: a name brings its own quotes, which lets a case put
// null or 7 in its place. The path is always d/f, and a different tail changes the members after
// "modified" or leaves the object unclosed.
std::string node_line(const std::string& id_and_parent, const std::string& name, const std::string& bytes,
                      const std::string& modified, const std::string& tail = R"("complete":true,"shared":false}})") {
  return kHead + id_and_parent + R"(,"name":)" + name + R"(,"path":"d/)" + "f" + R"(","kind":"file","logicalBytes":)" +
         bytes + R"(,"allocatedBytes":4096,"files":1,"directories":0,"modified":)" + modified + "," + tail;
}

struct LineCase {
  const char* name;
  std::string line;
  // Independent of the verdict: a line whose parentId equals its id of 3 is still marked true,
  // since judging it is left to the rules.
  bool read_quickly;  // a line of the helper's own shape
};

TEST(CheckedLineTest, EveryLineIsAnsweredAsTheGeneralReaderAndTheRulesAnswerIt) {
  const std::string stamp = R"("2026-12-17T00:49:00.476047+00:00")";
  // The byte counts sit on both sides of a limit of 19 digits: 9999999999999999999 is read
  // quickly, while 18446744073709551615 is not, though it still fits 64 unsigned bits. Lines with
  // escapes, added spaces or bytes beyond ASCII are left to the general reader too, even where
  // they are valid JSON.
  const std::vector<LineCase> cases = {
      {"file", node_line(R"(3,"parentId":2)", R"("f")", "69", stamp), true},
      {"root with nulls",
       R"({"event":"node","node":{"id":0,"parentId":null,"name":"tree","path":".","kind":"directory",)"
       R"("logicalBytes":0,"allocatedBytes":null,"files":0,"directories":0,"modified":null,"complete":false,)"
       R"("shared":true}})",
       true},
      {"largest numbers", node_line(R"(9223372036854775807,"parentId":9223372036854775806)", R"("f")",
                                    "9999999999999999999", stamp),
       true},
      {"largest exact page numbers", node_line(R"(9007199254740991,"parentId":9007199254740990)", R"("f")",
                                               "1", stamp),
       true},
      {"rule broken: parent not below", node_line(R"(3,"parentId":3)", R"("f")", "1", stamp), true},
      {"rule broken: empty name", node_line(R"(3,"parentId":2)", R"("")", "1", stamp), true},
      {"id beyond 64 bits signed", node_line(R"(9223372036854775808,"parentId":2)", R"("f")", "1", stamp), false},
      {"20 digits", node_line(R"(3,"parentId":2)", R"("f")", "18446744073709551615", stamp), false},
      {"beyond 64 bits", node_line(R"(3,"parentId":2)", R"("f")", "18446744073709551616", stamp), false},
      {"leading zero", node_line(R"(3,"parentId":2)", R"("f")", "069", stamp), false},
      {"negative zero", node_line(R"(3,"parentId":2)", R"("f")", "-0", stamp), false},
      {"negative id", node_line(R"(-3,"parentId":2)", R"("f")", "1", stamp), false},
      {"fraction", node_line(R"(3,"parentId":2)", R"("f")", "1.0", stamp), false},
      {"exponent", node_line(R"(3,"parentId":2)", R"("f")", "1e2", stamp), false},
      {"escaped name", node_line(R"(3,"parentId":2)", R"("a\"b\u00e9")", "1", stamp), false},
      {"bad escape", node_line(R"(3,"parentId":2)", R"("a\qb")", "1", stamp), false},
      {"raw tab in name", node_line(R"(3,"parentId":2)", "\"a\tb\"", "1", stamp), false},
      {"raw UTF-8 in name", node_line(R"(3,"parentId":2)", "\"\xc3\xa9\"", "1", stamp), false},
      {"null name", node_line(R"(3,"parentId":2)", "null", "1", stamp), false},
      {"number as name", node_line(R"(3,"parentId":2)", "7", "1", stamp), false},
      {"unterminated name", kHead + R"(3,"parentId":2,"name":"f)", false},
      {"space after colon", node_line(R"( 3,"parentId":2)", R"("f")", "1", stamp), false},
      {"trailing space", node_line(R"(3,"parentId":2)", R"("f")", "1", stamp) + " ", false},
      {"trailing garbage", node_line(R"(3,"parentId":2)", R"("f")", "1", stamp) + "x", false},
      {"member added", node_line(R"(3,"parentId":2)", R"("f")", "1", stamp, R"("complete":true,"shared":false,"x":1}})"),
       false},
      {"member repeated",
       node_line(R"(3,"parentId":2)", R"("f")", "1", stamp, R"("complete":true,"shared":false,"shared":true}})"),
       false},
      {"boolean as number", node_line(R"(3,"parentId":2)", R"("f")", "1", stamp, R"("complete":1,"shared":false}})"),
       false},
      {"parent missing", node_line(R"(3)", R"("f")", "1", stamp), false},
      {"object not closed", node_line(R"(3,"parentId":2)", R"("f")", "1", stamp, R"("complete":true,"shared":false})"),
       false},
      {"progress", R"({"event":"progress","entries":1,"files":0,"directories":1,"logicalBytes":0,"currentPath":"."})",
       false},
      {"empty", "", false},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckedLine expected = general_answer(c.line);
    const CheckedLine answered = check_event_line(c.line);
    EXPECT_EQ(answered.verdict, expected.verdict);
    // Refused lines are compared as well: general_answer gives them a default event, so
    // check_event_line must not hand out a half-read one.
    EXPECT_EQ(answered.event, expected.event);
    EXPECT_EQ(node_event_of_fixed_line(c.line).has_value(), c.read_quickly);
  }
}

}  // namespace
}  // namespace kestova
