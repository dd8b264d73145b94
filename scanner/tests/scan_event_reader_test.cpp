/*
 * Pins down which JSON texts the scan event reader accepts, which it refuses and what each
 * accepted text turns into. The helpers build matched pairs from one baseline: text made from
 * kNodeMembers, and the Node that full_node fills in by hand with the same values. A table row
 * changes one side or both, and a single loop sends its text through scan_event_from_json and
 * compares the outcome. A second test reads the same baseline without an event tag around it,
 * through node_from_json. The baseline's values stand in three places, kNodeMembers, full_node and
 * the array-form texts, so a change to one has to be made in the others too.
 */
#include <gtest/gtest.h>

#include "kestova/scanner.h"
#include "scan_test_support.h"

namespace kestova {
namespace {

// A node object with every member, and the Node it stands for.
const std::string kNodeMembers =
    R"("id":3,"parentId":0,"name":"a","path":"a","kind":"file","logicalBytes":5,"allocatedBytes":8,)"
    R"("files":1,"directories":0,"modified":"2024-01-01T00:00:00Z","complete":true,"shared":false)";

// Leaves directories and shared unset, so the comparisons hold only while a new Node starts with 0
// and false there, the values that kNodeMembers spells out.
Node full_node() {
  Node node;
  node.id = 3;
  node.parentId = 0;
  node.name = "a";
  node.path = "a";
  node.kind = "file";
  node.logicalBytes = 5;
  node.allocatedBytes = 8;
  node.files = 1;
  node.modified = "2024-01-01T00:00:00Z";
  node.complete = true;
  return node;
}

// A node event whose node object has `members` instead of the full set.
std::string node_line(const std::string& members) { return R"({"event":"node","node":{)" + members + "}}"; }

// The full node with one member's value replaced.
std::string node_with(const std::string& key, const std::string& value) {
  // `key` must be a member of kNodeMembers, as a failed find is not checked. `value` goes in as
  // raw JSON, so a string brings its own quotes: "\"5\"" puts a string where a number belongs, "5"
  // a number.
  std::string members = kNodeMembers;
  // The 3 covers the two quotes and the colon. For "id" the match is at 0, so start is 0 + 2 + 3 =
  // 5, the digit after the colon.
  const std::size_t start = members.find("\"" + key + "\":") + key.size() + 3;
  // The next comma ends the old value, which works only while no value in kNodeMembers contains a
  // comma itself. For "id" it is at 6, so just the one character "3" is replaced.
  const std::size_t end = members.find_first_of(",", start);
  // The last member, "shared", has no comma after it; npos as the count then replaces through to
  // the end of the text.
  return node_line(members.replace(start, end == std::string::npos ? std::string::npos : end - start, value));
}

// Each call changes a fresh full_node, so no row can affect another. A plain function pointer
// takes only lambdas that capture nothing; null leaves the node as it is.
NodeEvent node_event(void (*change)(Node&) = nullptr) {
  Node node = full_node();
  if (change != nullptr) change(node);
  return NodeEvent{node};
}

// The innermost array is empty, so the depth is exactly `levels`: 2 gives "[[]]".
std::string nested_arrays(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

struct Case {
  std::string text;
  std::optional<ScanEvent> expected;  // nullopt: refused
};

// Two contrasts run through the rows. A repeated member is refused when it is a field of the event
// or node, such as a second "id", but ignored when it is unknown, such as "later" twice. An object
// may carry unknown extras, while an array with one element too many or too few is refused.
TEST(ScanEventFromJson, AcceptsAndRefuses) {
  const FinishedEvent done{false}, cancelled{true};
  const Case cases[] = {
      // The tag: anywhere, once, exact, a string.
      {R"({"event":"finished","cancelled":false})", done},
      {R"({"cancelled":true,"event":"finished"})", cancelled},
      {R"({"event":"fin\u0069shed","cancelled":true})", cancelled},
      {R"({"event":"finished"})", std::nullopt},
      {R"({"cancelled":true})", std::nullopt},
      {R"({"event":"finished","event":"finished","cancelled":true})", std::nullopt},
      {R"({"event":"Finished","cancelled":true})", std::nullopt},
      {R"({"event":"started","cancelled":true})", std::nullopt},
      {R"({"event":1,"cancelled":true})", std::nullopt},
      // Members that are no field of the variant are ignored whatever they hold, even when repeated.
      {R"({"event":"finished","node":{"bad":[1,{}]},"path":1.5,"path":null,"cancelled":true})", cancelled},
      {R"({"event":"issue","path":"a","kind":"anyKind","message":"m","extra":[true]})",
       IssueEvent{"a", "anyKind", "m"}},
      {R"({"event":"issue","path":"a","path":"b","kind":"k","message":"m"})", std::nullopt},
      {R"({"event":"issue","path":5,"kind":"k","message":"m"})", std::nullopt},
      {R"({"event":"finished","cancelled":"true"})", std::nullopt},
      {R"({"event":"finished","cancelled":null})", std::nullopt},
      {R"({"event":"progress","entries":4,"files":2,"directories":2,"logicalBytes":9,"currentPath":"x/y"})",
       ProgressEvent{4, 2, 2, 9, "x/y"}},
      {R"({"event":"progress","entries":4,"files":2,"directories":2,"currentPath":"x/y"})", std::nullopt},
      // Nodes: optional members missing or null, required ones present and not null.
      {node_line(kNodeMembers), node_event()},
      {node_line(R"("id":3,"parentId":null,"name":"a","path":"a","kind":"file","logicalBytes":5,)"
                 R"("files":1,"directories":0,"complete":true,"shared":false)"),
       node_event([](Node& n) { n.parentId.reset(), n.allocatedBytes.reset(), n.modified.reset(); })},
      {node_with("name", "null"), std::nullopt},
      {node_with("complete", "null"), std::nullopt},
      {node_line(kNodeMembers + R"(,"id":4)"), std::nullopt},
      {node_line(kNodeMembers + R"(,"later":1,"later":2)"), node_event()},
      {R"({"event":"node","node":null})", std::nullopt},
      {R"({"event":"node"})", std::nullopt},
      // Integer ranges; a fraction or an exponent is refused even when whole.
      {node_with("logicalBytes", "18446744073709551615"), node_event([](Node& n) { n.logicalBytes = UINT64_MAX; })},
      {node_with("logicalBytes", "18446744073709551616"), std::nullopt},
      {node_with("logicalBytes", "-1"), std::nullopt},
      {node_with("logicalBytes", "1.0"), std::nullopt},
      {node_with("logicalBytes", "1e2"), std::nullopt},
      {node_with("logicalBytes", "\"5\""), std::nullopt},
      {node_with("allocatedBytes", "-0"), node_event([](Node& n) { n.allocatedBytes = 0; })},
      {node_with("id", "-5"), node_event([](Node& n) { n.id = -5; })},
      {node_with("id", "-9223372036854775808"), node_event([](Node& n) { n.id = INT64_MIN; })},
      {node_with("id", "9223372036854775807"), node_event([](Node& n) { n.id = INT64_MAX; })},
      {node_with("id", "9223372036854775808"), std::nullopt},
      {node_with("id", "-9223372036854775809"), std::nullopt},
      {node_with("parentId", "0.5"), std::nullopt},
      // White space around the value only.
      {" \t\r\n{\"event\":\"finished\",\"cancelled\":false}  \r", done},
      {R"({"event":"finished","cancelled":false}x)", std::nullopt},
      {R"({"event":"finished","cancelled":false}{})", std::nullopt},
      {"\xEF\xBB\xBF{\"event\":\"finished\",\"cancelled\":false}", std::nullopt},
      {"", std::nullopt},
      {R"("finished")", std::nullopt},
      {"null", std::nullopt},
      // The array form: the tag, then exactly the fields in declared order.
      {R"(["finished",true])", cancelled},
      {R"(["finished"])", std::nullopt},
      {R"(["issue","a","b"])", std::nullopt},
      {R"(["issue","a","b","c"])", IssueEvent{"a", "b", "c"}},
      {R"(["issue","a","b","c","d"])", std::nullopt},
      {R"(["progress",1,0,1,0,"."])", ProgressEvent{1, 0, 1, 0, "."}},
      {R"(["node",[3,0,"a","a","file",5,8,1,0,"2024-01-01T00:00:00Z",true,false]])", node_event()},
      {R"({"event":"node","node":[3,null,"a","a","file",5,null,1,0,null,true,false]})",
       node_event([](Node& n) { n.parentId.reset(), n.allocatedBytes.reset(), n.modified.reset(); })},
      {R"(["node",[3,0,"a","a","file",5,8,1,0,null,true]])", std::nullopt},
      {R"(["node",{)" + kNodeMembers + "}]", node_event()},
      {"[]", std::nullopt},
      {R"([true,false])", std::nullopt},
      // Nesting: 127 levels with the event object as the first; a 128th is refused.
      {R"({"event":"finished","cancelled":false,"deep":)" + nested_arrays(126) + "}", done},
      {R"({"event":"finished","cancelled":false,"deep":)" + nested_arrays(127) + "}", std::nullopt},
      // Strings: escapes decoded, lone surrogates and raw control characters refused.
      {R"(["issue","\ud83d\ude00","\u00e9\n","\/"])", IssueEvent{"\xF0\x9F\x98\x80", "\xC3\xA9\n", "/"}},
      {R"(["issue","\ud800","k","m"])", std::nullopt},
      {R"(["issue","\udc00x","k","m"])", std::nullopt},
      {R"(["issue","\ud800\u0041","k","m"])", std::nullopt},
      {"[\"issue\",\"a\tb\",\"k\",\"m\"]", std::nullopt},
      {"[\"issue\",\"\xff\",\"k\",\"m\"]", std::nullopt},
  };
  for (const auto& c : cases) {
    auto event = scan_event_from_json(c.text);
    // For a refused text only the refusal counts; the error's wording is not compared.
    if (!c.expected) {
      EXPECT_FALSE(event) << "accepted: " << c.text;
      // There is no expected value to compare with, and a wrong acceptance is already recorded, so
      // the remaining rows still run.
      continue;
    }
    // ASSERT leaves the test at the first text wrongly refused, which keeps the next line from
    // reading an event that is not there; the rows after it are then not tried.
    ASSERT_TRUE(event) << c.text << "\n" << event.error();
    // Compares the kind of event as well as its fields, since ScanEvent is a variant.
    EXPECT_EQ(*event, *c.expected) << c.text;
  }
}

TEST(NodeFromJson, ObjectAndArrayForms) {
  EXPECT_EQ(node_from_json("{" + kNodeMembers + "}").value(), full_node());
  EXPECT_EQ(node_from_json(R"([3,0,"a","a","file",5,8,1,0,"2024-01-01T00:00:00Z",true,false])").value(),
            full_node());
  // Thirteen elements where a node has twelve. The null is in the place of modified, which may be
  // null, so the surplus 1 at the end is what gets this refused.
  EXPECT_FALSE(node_from_json(R"([3,0,"a","a","file",5,8,1,0,null,true,false,1])"));
  EXPECT_FALSE(node_from_json(R"("a")"));
}

}  // namespace
}  // namespace kestova
