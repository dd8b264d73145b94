// The five records that the store keeps and the page receives: ScanRequest, ScanInfo, NodeInfo, IssueInfo
// and BrowseResult. Plain values: every field is owned, a copy is a deep copy. Field order is the JSON
// member order.
//
// Threading: no shared state; each thread builds and converts its own records. A record handed to another
// thread is copied first (clone_scan_info).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kestova/scanner/node.h"

namespace kestova {

// What to scan, as the page sends it. The record accepts any texts; the checks belong to the coordinator.
struct ScanRequest {
  std::string kind;  // "local", "share" or "ssh"
  std::string root;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;  // absent: the remote session uses 22
  std::optional<std::string> username;
  std::optional<std::string> keyPath;  // absent or empty: no key
  std::optional<std::string> platform;  // "linux" or "windows"

  bool operator==(const ScanRequest&) const = default;
};

// One scan's summary and status. Byte counts are canonical decimal texts (format_byte_count).
struct ScanInfo {
  std::string id;  // lower-case hyphenated version-4 UUID
  ScanRequest source;
  std::string status;  // "scanning", "completed", "cancelled" or "failed"
  std::string startedAt;
  std::optional<std::string> finishedAt;
  std::string rootName;
  std::uint64_t entries = 0;
  std::uint64_t files = 0;
  std::uint64_t directories = 0;
  std::string logicalBytes = "0";
  std::optional<std::string> allocatedBytes;
  std::uint64_t issueCount = 0;
  std::string currentPath;
  std::optional<std::string> error;  // present only with status "failed"

  bool operator==(const ScanInfo&) const = default;
};

// One discovered entry as stored and answered: the scanner's Node with both sizes as decimal text.
struct NodeInfo {
  std::int64_t id = 0;
  std::optional<std::int64_t> parentId;
  std::string name;
  std::string path;
  std::string kind;
  std::string logicalBytes = "0";
  std::optional<std::string> allocatedBytes;
  std::uint64_t files = 0;
  std::uint64_t directories = 0;
  std::optional<std::string> modified;
  bool complete = false;
  bool shared = false;

  bool operator==(const NodeInfo&) const = default;
};

// One problem met during a scan.
struct IssueInfo {
  std::string path;
  std::string kind;
  std::string message;

  bool operator==(const IssueInfo&) const = default;
};

// The answer of browse: written, never read back.
struct BrowseResult {
  NodeInfo node;
  std::vector<NodeInfo> ancestors;  // root first, the node itself not included
  std::vector<NodeInfo> children;   // one page
  std::uint64_t totalChildren = 0;  // all children or all matches, not just this page

  bool operator==(const BrowseResult&) const = default;
};

// The canonical decimal text of a byte count: digits only, no leading zero, "0" for zero.
std::string format_byte_count(std::uint64_t bytes);

NodeInfo node_info_from_node(const Node& node);
// The same, taking the node's texts instead of copying them.
NodeInfo node_info_from_node(Node&& node);

ScanInfo clone_scan_info(const ScanInfo& info);
ScanRequest clone_scan_request(const ScanRequest& request);

}  // namespace kestova
