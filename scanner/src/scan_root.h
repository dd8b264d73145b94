// The root checks of a local scan, the root node's name, and the walk from a checked root.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kestova/common/result.h"
#include "kestova/platform/fs.h"
#include "kestova/scanner/cancel_flag.h"
#include "kestova/scanner/scan_event.h"

namespace kestova {

struct ScanRoot {
  std::string canonical;   // every later file-system operation starts here
  EntryMetadata metadata;  // of the root itself, for its `modified` and its file system
  std::string name;        // the root node's name, lossy UTF-8
};

// Runs the root checks in order and returns the first failure's message.
Result<ScanRoot> check_scan_root(const std::string& root);

// The walk from a checked root (scan_directory.cpp). It opens the root itself and takes the root's device
// from the opened root: `root.metadata` was read before the opening, which mounts an automount point.
Status walk_scan_root(ScanRoot root, const CancelFlag& cancel, const ScanEventSink& sink);

// The root as the checks and the walk use it: "." parts dropped, each ".." taken with the part before it,
// trailing slashes stripped ("a/./b/../c/" -> "a/c", "link/." -> "link").
std::string lexical_root(std::string_view root);

// "a/b//" -> "a/b"; a root made of slashes only stays "/".
std::string_view strip_trailing_slashes(std::string_view path);

// The last normal component ("." components skipped), or none when the path ends in ".." or has none.
std::optional<std::string_view> final_component(std::string_view path);

}  // namespace kestova
