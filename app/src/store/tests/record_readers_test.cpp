/*
 * Checks how stored JSON text and the start_scan arguments are read back into records, and the
 * exact error text when they are refused. Most tests are tables of input and expected error, run
 * by a shared loop that compares each accepted record with one expected value. The text readers
 * take an object or a positional array and add a line and column to their errors. The argument
 * reader works on an already parsed value, so its errors carry a command prefix and no position.
 */
#include "kestova/store/record_readers.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kestova/store/record_json.h"

namespace kestova {
namespace {

struct Case {
  std::string text;
  std::string error;  // empty: accepted
};

// Runs one reader over a table; every accepted text must give the same record, so its spellings
// are checked as equivalent. The ASSERT macros return from this helper at the first wrong outcome,
// which skips the remaining cases and keeps the code from dereferencing a failed result.
template <typename Record>
void expect_cases(Result<Record> (*read)(std::string_view), const std::vector<Case>& cases, const Record& expected) {
  for (const auto& c : cases) {
    auto record = read(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(record) << c.text << " -> " << record.error();
      EXPECT_EQ(*record, expected) << c.text;
    } else {
      ASSERT_FALSE(record) << c.text;
      EXPECT_EQ(record.error(), c.error) << c.text;
    }
  }
}

// The record that every accepted text in the next test must produce. finishedAt, allocatedBytes
// and error stay unset, so a null member and a missing one have to read the same.
ScanInfo stored_scan() {
  ScanInfo scan;
  scan.id = "s1";
  scan.source = ScanRequest{"local", "/d", {}, {}, {}, {}, {}};
  scan.status = "completed";
  scan.startedAt = "t0";
  scan.rootName = "d";
  scan.entries = 3;
  scan.files = 2;
  scan.directories = 0;
  scan.logicalBytes = "007";  // the reader does not check the decimal form
  scan.issueCount = 1;
  scan.currentPath = "";
  return scan;
}

TEST(ScanInfoReader, AcceptsAndRefuses) {
  const std::string source = R"({"kind":"local","root":"/d","host":null,"port":null,"username":null,"keyPath":null,"platform":null})";
  const std::string head = R"({"id":"s1","source":)" + source + R"(,"status":"completed","startedAt":"t0",)";
  // Ends after currentPath without a closing brace, so a case can add the error member, close the
  // object at once, or cut at the last comma to drop currentPath.
  const std::string tail = R"("rootName":"d","entries":3,"files":2,"directories":0,"logicalBytes":"007",)"
                           R"("issueCount":1,"currentPath":"")";
  const std::string full = head + R"("finishedAt":null,"allocatedBytes":null,)" + tail + R"(,"error":null})";
  // Holds 13 of the 14 elements and no closing bracket. Closing it here gives the length error at
  // column 94, the bracket itself. Adding null completes the record, and a further element is
  // reported as trailing characters.
  const std::string positional =
      R"(["s1",["local","/d",null,null,null,null,null],"completed","t0",null,"d",3,2,0,"007",null,1,"")";
  // A column names the last character the parser had read. A string ends at its own quote, so
  // {"entries":"3"} fails at column 14, while a number ends only when the next character is seen,
  // so {"entries":-1} also fails at 14, on the brace. 18446744073709551616 is 2^64, one more than
  // u64 holds, so it arrives as a floating point value and gets a type error, not a range error.
  expect_cases(&scan_info_from_json,
               {
                   {full, ""},
                   {head + tail + "}", ""},  // three optional members missing
                   {full + " \n\t\r", ""},
                   {positional + ",null]", ""},
                   // Reverse order, unknown members with nested values, a case-different key skipped.
                   {R"({"error":null,"currentPath":"","issueCount":1,"allocatedBytes":null,"logicalBytes":"007",)"
                    R"("directories":0,"files":2,"entries":3,"rootName":"d","extra":{"a":[1,{"b":null}]},)"
                    R"("finishedAt":null,"startedAt":"t0","status":"completed","source":{"root":"/d","kind":"local",)"
                    R"("Kind":5,"more":[[]]},"id":"s1"})",
                    ""},
                   {head + tail.substr(0, tail.rfind(",")) + "}", "missing field `currentPath` at line 1 column 247"},
                   {R"({"id":"s1","id":"s1"})", "duplicate field `id` at line 1 column 15"},
                   {positional + "]", "invalid length 13, expected struct ScanInfo with 14 elements at line 1 column 94"},
                   {positional + ",null,1]", "trailing characters at line 1 column 101"},
                   {full + "{}", "trailing characters at line 1 column 318"},
                   {"\"text\"", "invalid type: string, expected struct ScanInfo at line 1 column 6"},
                   {"  \n ", "EOF while parsing a value at line 2 column 1"},
                   {R"({"id":"s1","source":"local"})", "invalid type: string, expected struct ScanRequest at line 1 column 27"},
                   {R"({"id":"s1","source":{"kind":"local"}})", "missing field `root` at line 1 column 36"},
                   {R"({"entries":"3"})", "invalid type: string, expected u64 at line 1 column 14"},
                   {R"({"entries":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 14"},
                   {R"({"entries":1.5})", "invalid type: floating point `1.5`, expected u64 at line 1 column 15"},
                   {R"({"entries":18446744073709551616})",
                    "invalid type: floating point `18446744073709551616`, expected u64 at line 1 column 32"},
                   {R"({"logicalBytes":7})", "invalid type: integer `7`, expected a string at line 1 column 18"},
                   {R"({"status":null})", "invalid type: null, expected a string at line 1 column 14"},
               },
               stored_scan());
}

TEST(ScanRequestPort, AcceptedAndRefusedValues) {
  const auto with_port = [](const std::string& port) {
    return R"({"id":"s1","source":{"kind":"ssh","root":"/","port":)" + port + "}}";
  };
  // The port is checked only against the u16 range, 0 to 65535, so 0 passes. 22.0 is refused for
  // its type even though its value is whole.
  const Case cases[] = {
      {with_port("65535"), ""},
      {with_port("0"), ""},
      {with_port("null"), ""},
      {with_port("65536"), "invalid value: integer `65536`, expected u16"},
      {with_port("-1"), "invalid value: integer `-1`, expected u16"},
      {with_port("22.0"), "invalid type: floating point `22.0`, expected u16"},
      {with_port("\"22\""), "invalid type: string, expected u16"},
  };
  for (const auto& c : cases) {
    auto scan = scan_info_from_json(c.text);
    ASSERT_FALSE(scan) << c.text;  // the rest of the scan is missing: only the port decides the message
    if (c.error.empty()) {
      // Getting as far as the missing status shows that the port was accepted. rfind with start 0
      // tests for a prefix, which leaves out the position that varies with the port's length.
      EXPECT_EQ(scan.error().rfind("missing field `status`", 0), 0u) << c.text << ": " << scan.error();
    } else {
      EXPECT_EQ(scan.error().rfind(c.error, 0), 0u) << c.text << ": " << scan.error();
    }
  }
}

TEST(NodeInfoReader, AcceptsAndRefuses) {
  // parentId, allocatedBytes and modified stay unset, so the texts below may give them as null or
  // omit them. The logicalBytes value "x" passes because this reader does not require digits
  // either.
  NodeInfo node;
  node.id = -9;
  node.name = "n";
  node.path = "p";
  node.kind = "file";
  node.logicalBytes = "x";
  node.files = 1;
  node.complete = true;
  // Feeding the writer's own output to the reader makes the first case a round trip.
  const std::string written = node_info_to_json(node);
  expect_cases(&node_info_from_json,
               {
                   {written, ""},
                   {R"(  [-9,null,"n","p","file","x",null,1,0,null,true,false]  )", ""},
                   {R"({"id":-9,"name":"n","path":"p","kind":"file","logicalBytes":"x","files":1,"directories":0,)"
                    R"("complete":true,"shared":false})",
                    ""},
                   {R"([-9,null,"n","p","file","x",null,1,0,null,true])",
                    "invalid length 11, expected struct NodeInfo with 12 elements at line 1 column 47"},
                   {R"({"id":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 26"},
                   {R"({"complete":1})", "invalid type: integer `1`, expected a boolean at line 1 column 14"},
                   {"{\"id\":1\n,\"id\":2}", "duplicate field `id` at line 2 column 5"},
                   {R"({"id":1,})", "syntax error while parsing object key - unexpected '}'; expected string literal at line 1 column 9"},
                   {R"({"name":"a\x"})", "syntax error while parsing value - invalid string: forbidden character after backslash; last read: '\"a\\x' at line 1 column 12"},
               },
               node);
}

TEST(IssueInfoReader, AcceptsAndRefuses) {
  const IssueInfo issue{"a/b", "permissionDenied", "Permission denied"};
  // Empty input is reported at column 0, since no character was read.
  expect_cases(&issue_info_from_json,
               {
                   {issue_info_to_json(issue), ""},
                   {R"(["a/b","permissionDenied","Permission denied"])", ""},
                   {R"(["a/b","permissionDenied"])", "invalid length 2, expected struct IssueInfo with 3 elements at line 1 column 26"},
                   {R"({"path":"a/b","kind":"permissionDenied"})", "missing field `message` at line 1 column 40"},
                   {"[1]", "invalid type: integer `1`, expected a string at line 1 column 3"},
                   {"", "EOF while parsing a value at line 1 column 0"},
                   // Only whitespace may come before the record: the parser's own skip of a byte-order mark
                   // does not apply.
                   {"\xEF\xBB\xBF" + issue_info_to_json(issue),
                    "syntax error while parsing value - unexpected byte order mark at line 1 column 1"},
               },
               issue);
}

TEST(ScanRequestArgument, ObjectAndPositionalFormsWithoutPosition) {
  using nlohmann::json;
  struct ArgCase {
    json arguments;
    std::string error;
  };
  const std::string lead = "invalid args `request` for command `start_scan`: ";
  // An array that is too long is worded differently here than in the text reader: eight elements
  // give a length error, not trailing characters. Elements are read in order, so [1,"/x"] fails on
  // the type of its first element before its short length matters.
  const ArgCase cases[] = {
      {json::parse(R"({"request":{"kind":"local","root":"/x","port":null,"other":{"deep":[1]}}})"), ""},
      {json::parse(R"({"request":["local","/x",null,null,null,null,null]})"), ""},
      {json::parse(R"({"request":["local","/x",null,null,null,null,null,null]})"),
       lead + "invalid length 8, expected fewer elements in array"},
      {json::parse(R"({"request":["local","/x"]})"), lead + "invalid length 2, expected struct ScanRequest with 7 elements"},
      {json::parse(R"({"request":[1,"/x"]})"), lead + "invalid type: integer `1`, expected a string"},
      {json::parse(R"({"request":{"kind":"local"}})"), lead + "missing field `root`"},
      {json::parse(R"({"request":{"root":"/x"}})"), lead + "missing field `kind`"},
      {json::parse(R"({"request":"local"})"), lead + "invalid type: string, expected struct ScanRequest"},
      {json::parse(R"({"request":null})"), lead + "invalid type: null, expected struct ScanRequest"},
      {json::parse(R"({"request":{"kind":"ssh","root":"/","port":70000}})"),
       lead + "invalid value: integer `70000`, expected u16"},
      {json::parse(R"({"other":1})"), lead + "command start_scan missing required key request"},
  };
  // Both accepted forms describe this request: the null port reads as unset and the unknown member
  // "other" is skipped.
  const ScanRequest expected{"local", "/x", {}, {}, {}, {}, {}};
  for (const auto& c : cases) {
    auto request = scan_request_arg(c.arguments);
    if (c.error.empty()) {
      ASSERT_TRUE(request) << c.arguments.dump() << ": " << request.error();
      EXPECT_EQ(*request, expected);
    } else {
      ASSERT_FALSE(request) << c.arguments.dump();
      EXPECT_EQ(request.error(), c.error);
    }
  }
}

TEST(JsonErrorText, PositionOnlyWhenTheLineIsKnown) {
  EXPECT_EQ(json_error_text({"trailing characters", 0, 4}), "trailing characters");
  EXPECT_EQ(json_error_text({"trailing characters", 3, 4}), "trailing characters at line 3 column 4");
}

}  // namespace
}  // namespace kestova
