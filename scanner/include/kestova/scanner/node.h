// Node: the scan engine's record of one discovered entry. Both producers (the local walk and the remote
// helpers) describe entries this way; the store converts it to its own NodeInfo.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestova {

inline constexpr std::string_view kKindDirectory = "directory";
inline constexpr std::string_view kKindFile = "file";
inline constexpr std::string_view kKindLink = "link";
inline constexpr std::string_view kKindSpecial = "special";

struct Node {
  std::int64_t id = 0;                       // root 0; given in discovery order, so above the parent's
  std::optional<std::int64_t> parentId;      // absent for the root only
  std::string name;                          // UTF-8, U+FFFD for ill-formed bytes
  std::string path;                          // "." for the root, else components joined by "/"
  std::string kind;                          // "directory", "file", "link" or "special"
  std::uint64_t logicalBytes = 0;
  std::optional<std::uint64_t> allocatedBytes;  // absent when it, or anything below it, was unreadable
  std::uint64_t files = 0;
  std::uint64_t directories = 0;             // directories below, itself not counted
  std::optional<std::string> modified;       // local walk: YYYY-MM-DDTHH:MM:SSZ
  bool complete = false;
  bool shared = false;

  bool operator==(const Node&) const = default;
};

}  // namespace kestova
