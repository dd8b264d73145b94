/*
 * Converts nodes to the form that is stored as JSON, with byte counts as decimal text, and copies
 * records.
 */
#include "kestova/store/records.h"

#include <charconv>

namespace kestova {

std::string format_byte_count(std::uint64_t bytes) {
  // The largest 64-bit value, 18446744073709551615, has 20 digits, so the conversion cannot run
  // out of room.
  char buffer[20];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, bytes);
  return std::string(buffer, end);
}

// Moves the strings out of `node`; an absent allocated size stays absent.
NodeInfo node_info_from_node(Node&& node) {
  NodeInfo info;
  info.id = node.id;
  info.parentId = node.parentId;
  info.name = std::move(node.name);
  info.path = std::move(node.path);
  info.kind = std::move(node.kind);
  info.logicalBytes = format_byte_count(node.logicalBytes);
  if (node.allocatedBytes) info.allocatedBytes = format_byte_count(*node.allocatedBytes);
  info.files = node.files;
  info.directories = node.directories;
  info.modified = std::move(node.modified);
  info.complete = node.complete;
  info.shared = node.shared;
  return info;
}

// The temporary copy selects the moving overload and leaves the caller's node intact.
NodeInfo node_info_from_node(const Node& node) { return node_info_from_node(Node(node)); }

// The records own every field, so the member-wise copy is already deep.
ScanInfo clone_scan_info(const ScanInfo& info) { return info; }
ScanRequest clone_scan_request(const ScanRequest& request) { return request; }

}  // namespace kestova
