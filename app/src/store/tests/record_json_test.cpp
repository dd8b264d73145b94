/*
 * Pins the exact JSON text that the store's writers give for nodes, scans, scan requests, browse
 * results and issues. Each test fills a record in memory, passes a Node through
 * node_info_from_node first, and compares the whole string, so member order, nulls and escaping
 * are fixed together. Byte counts are written as decimal strings, ids and other counts as plain
 * numbers.
 */
#include "kestova/store/record_json.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestova {
namespace {

Node sample_node() {
  Node node;
  node.id = 7;
  node.parentId = 3;
  node.name = "a\tb\nc\x1b\"d\\e";
  node.path = "dir/a";
  node.kind = "file";
  // 2^64-1 is far above 2^53, where a reader that keeps numbers as doubles loses digits, so the
  // count must be a string.
  node.logicalBytes = std::numeric_limits<std::uint64_t>::max();
  // A zero that was set is written as "0"; an allocated size left unset is written as null, as the
  // root node below shows.
  node.allocatedBytes = 0;
  node.files = 1;
  node.modified = "2026-01-02T03:04:05Z";
  node.complete = true;
  return node;
}

TEST(RecordJson, NodeMembersInOrderWithEscapesAndTheFullByteCount) {
  EXPECT_EQ(node_info_to_json(node_info_from_node(sample_node())),
            R"({"id":7,"parentId":3,"name":"a\tb\nc\u001b\"d\\e","path":"dir/a","kind":"file",)"
            R"("logicalBytes":"18446744073709551615","allocatedBytes":"0","files":1,"directories":0,)"
            R"("modified":"2026-01-02T03:04:05Z","complete":true,"shared":false})");
}

TEST(RecordJson, RootNodeAndAbsentSizesAreWrittenAsNull) {
  Node root;
  root.name = "\xd0\x94\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5";  // non-Latin script stays unescaped
  root.path = ".";
  root.kind = "directory";
  root.id = -5;
  EXPECT_EQ(node_info_to_json(node_info_from_node(root)),
            "{\"id\":-5,\"parentId\":null,\"name\":\"\xd0\x94\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5\",\"path\":\".\","
            "\"kind\":\"directory\",\"logicalBytes\":\"0\",\"allocatedBytes\":null,\"files\":0,\"directories\":0,"
            "\"modified\":null,\"complete\":false,\"shared\":false}");
}

TEST(RecordJson, NewScanWritesEveryMemberAndALocalSourceWithFiveNulls) {
  ScanInfo scan;
  scan.id = "0b3c";
  scan.source = ScanRequest{"local", "/home/u", {}, {}, {}, {}, {}};
  scan.status = "scanning";
  scan.startedAt = "2026-12-16T08:00:00+00:00";
  scan.rootName = "u";
  EXPECT_EQ(scan_info_response(scan),
            R"({"id":"0b3c","source":{"kind":"local","root":"/home/u","host":null,"port":null,"username":null,)"
            R"("keyPath":null,"platform":null},"status":"scanning","startedAt":"2026-12-16T08:00:00+00:00",)"
            R"("finishedAt":null,"rootName":"u","entries":0,"files":0,"directories":0,"logicalBytes":"0",)"
            R"("allocatedBytes":null,"issueCount":0,"currentPath":"","error":null})");
  // With every optional member set, the port is a bare number and the others are strings.
  scan.source = ScanRequest{"ssh", "/srv", "h", 2222, "me", "/k", "linux"};
  EXPECT_EQ(scan_request_to_json(scan.source),
            R"({"kind":"ssh","root":"/srv","host":"h","port":2222,"username":"me","keyPath":"/k","platform":"linux"})");
  EXPECT_EQ(scan_list_response({}), "[]");
}

TEST(RecordJson, BrowseResultWithEmptyListsAndIssueList) {
  BrowseResult page;
  page.node = node_info_from_node(Node{0, {}, "r", ".", "directory", 5, 8, 1, 0, {}, true, false});
  // The total is written as stored, not counted from the list: 42 stands beside an empty children
  // array.
  page.totalChildren = 42;
  EXPECT_EQ(browse_result_response(page),
            R"({"node":{"id":0,"parentId":null,"name":"r","path":".","kind":"directory","logicalBytes":"5",)"
            R"("allocatedBytes":"8","files":1,"directories":0,"modified":null,"complete":true,"shared":false},)"
            R"("ancestors":[],"children":[],"totalChildren":42})");
  EXPECT_EQ(issue_list_response({{"a", "permissionDenied", "x"}, {".", "ioError", "y"}}),
            R"([{"path":"a","kind":"permissionDenied","message":"x"},{"path":".","kind":"ioError","message":"y"}])");
}

}  // namespace
}  // namespace kestova
