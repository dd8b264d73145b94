// The checks a remote helper's events must pass before the store sees them. They bound what an
// untrusted remote host can make the program store: ids, path shapes, kinds and text sizes for each event
// alone, and for the stream as a whole a tree that a file system can have. The free functions are pure, for
// any thread; a RemoteStreamRules belongs to one session's thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "kestova/common/result.h"
#include "kestova/scanner/scan_event.h"

namespace kestova {

// 1 to 32,768 bytes, no NUL, not absolute, no empty part and no ".." part; "." parts are allowed.
bool is_safe_relative_path(std::string_view path);

// Whether every id and count of the event fits in 2^53 - 1, the largest integer the page's JSON numbers hold
// exactly: beyond it two ids read as one, and a count shows digits that were never sent. A local scan never
// comes near it.
bool fits_page_numbers(const ScanEvent& event);

// Whether the event keeps the rules for its kind. A Finished event always does.
bool is_acceptable_remote_event(const ScanEvent& event);

// The rules that hold between the events of one stream, taken in stream order:
// - a node's name is not "." or "..", and below the root holds no "/";
// - a node comes after its parent's first node, and that parent is a directory;
// - a node's path is its name below the root, else its parent's path, "/" and its name;
// - progress counters never decrease;
// - at completion, no directory holds less than its children as last sent: no child is larger than its
//   parent, nor counts more files or folders.
// That a node sent again keeps its first parent, name, path and kind is the session's identity check.
//
// Memory: one entry per directory (its path kept only as a keyed digest, under a key chosen at random for
// each stream, so the helper cannot aim for a digest it does not know); files and links cost nothing.
class RemoteStreamRules {
 public:
  // With a fresh random key; fails only when the system gives no random bytes.
  static Result<RemoteStreamRules> open();

  // Whether `event`, coming next, keeps the rules; an event that passes is counted in.
  bool accepts(const ScanEvent& event);

 private:
  using Key = std::array<std::uint64_t, 2>;
  // Wide enough never to wrap in any stream, so that a sending can be taken back exactly.
  struct Sums {
    unsigned __int128 logical = 0, files = 0, directories = 0;
    static Sums of(const Node& node);
    void add(const Sums& other, int sign);
    bool holds(const Sums& part) const;
  };
  struct Directory {
    std::optional<std::int64_t> parent_id;
    std::uint64_t path_digest = 0;
    Sums sent;      // what its last sending adds to its parent: its totals and, below the root, itself
    Sums children;  // what its children add, each as last sent (a file or link sent twice counts twice)
  };

  explicit RemoteStreamRules(const Key& key) : key_(key) {}
  bool accepts_node(const Node& node);
  bool path_joins_parent(const Node& node, const Directory& parent) const;
  bool children_fit() const;

  Key key_;
  std::unordered_map<std::int64_t, Directory> directories_;
  ProgressEvent last_progress_{};
};

}  // namespace kestova
