// The local walk: depth-first over an explicit stack of open directories, one descriptor each, so depth
// costs memory and descriptors but never recursion. Every entry is read once (one statx relative to its
// directory) and every event goes to the sink at once; nothing is buffered.
#include <limits>
#include <unordered_set>
#include <vector>

#include "kestova/common/clock.h"
#include "kestova/common/saturating.h"
#include "kestova/common/utf8.h"
#include "kestova/scanner.h"
#include "kestova/scanner/issue_kinds.h"
#include "kestova/scanner/probe.h"
#include "scan_root.h"

namespace kestova {
namespace {

constexpr std::int64_t kProgressIntervalMillis = 250;
constexpr std::string_view kEntryLimitMessage = "The scan exceeded its supported entry count";

struct DirectoryFrame {
  Node node;
  std::optional<DirectoryListing> listing;  // none when it could not be opened
  bool complete = false;
};

struct Counters {
  std::uint64_t entries = 1;  // the root
  std::uint64_t files = 0;
  std::uint64_t directories = 1;  // the root
  std::uint64_t logicalBytes = 0;
};

std::string relative_display_path(const std::string& parent_path, const std::string& lossy_name) {
  if (parent_path == ".") return lossy_name;
  return parent_path + "/" + lossy_name;
}

// Folds a finished child into its directory's running totals.
void add_child_totals(DirectoryFrame& frame, const Node& child) {
  Node& node = frame.node;
  node.logicalBytes = saturating_add(node.logicalBytes, child.logicalBytes);
  node.allocatedBytes = saturating_add(node.allocatedBytes, child.allocatedBytes);
  node.files = saturating_add(node.files, child.files);
  node.directories = saturating_add(node.directories, child.directories);
  if (child.kind == kKindDirectory) node.directories = saturating_add(node.directories, 1);
  frame.complete = frame.complete && child.complete;
}

std::string_view classify(const EntryMetadata& metadata, const EntryProbe& probe) {
  const auto surrogate = [](std::optional<std::uint32_t> tag) {
    return tag && (*tag & kReparseTagNameSurrogateBit) != 0;
  };
  const bool reparse = (metadata.attributes & kFileAttributeReparsePoint) != 0;
  if ((reparse && surrogate(metadata.reparseTag)) || surrogate(probe.reparseTag)) return kKindLink;
  if ((metadata.attributes & kFileAttributeDirectory) != 0) return kKindDirectory;
  return kKindFile;
}

class Walk {
 public:
  Walk(const CancelFlag& cancel, const ScanEventSink& sink) : cancel_(cancel), sink_(sink) {}

  Status run(ScanRoot root);

 private:
  Status send(ScanEvent event) { return sink_(std::move(event)); }
  Status send_issue(std::string path, std::string_view kind, std::string message) {
    return send(IssueEvent{std::move(path), std::string(kind), std::move(message)});
  }
  Status send_progress(std::string current_path) {
    return send(ProgressEvent{counters_.entries, counters_.files, counters_.directories, counters_.logicalBytes,
                              std::move(current_path)});
  }

  Status open_directory_frame(Node node, OsResult<DirectoryListing> listing);
  Status close_directory_frame(bool cancelled);
  Status emit_partial_snapshots();
  Status read_next_entry();
  Status handle_entry(const std::string& name);
  Status enter_or_fold_directory(Node node, const std::string& name, const EntryMetadata& metadata);
  Status skip_directory(Node node, std::string_view kind, std::string_view message);
  Node build_entry_node(std::string lossy_name, const std::string& display_path, const EntryMetadata& metadata,
                        const EntryProbe& probe);
  void count(const Node& node);

  const CancelFlag& cancel_;
  const ScanEventSink& sink_;
  std::vector<DirectoryFrame> stack_;
  std::unordered_set<FileIdentity, FileIdentityHash> identities_;
  std::uint64_t root_device_ = 0;
  std::int64_t next_id_ = 1;
  Counters counters_;
  MonotonicClock::time_point progress_clock_;
};

Status Walk::run(ScanRoot root) {
  OsResult<DirectoryListing> listing = DirectoryListing::open(root.canonical);
  root_device_ = root.metadata.device;  // nothing below the root is read when it cannot be opened
  if (listing) {
    if (auto opened = listing->metadata()) root_device_ = opened->device;
  }
  Node node;
  node.id = 0;
  node.name = std::move(root.name);
  node.path = ".";
  node.kind = kKindDirectory;
  node.allocatedBytes = 0;
  node.modified = format_modified_time(root.metadata);
  if (auto sent = send(NodeEvent{node}); !sent) return sent;
  if (auto opened = open_directory_frame(std::move(node), std::move(listing)); !opened) {
    return opened;
  }
  progress_clock_ = MonotonicClock::now();
  if (auto sent = send_progress("."); !sent) return sent;

  bool cancelled = false;
  while (!stack_.empty()) {
    if (cancel_.is_set()) {
      cancelled = true;
      while (!stack_.empty()) {
        if (auto closed = close_directory_frame(true); !closed) return closed;
      }
      break;
    }
    if (auto step = read_next_entry(); !step) return step;
  }
  if (auto sent = send_progress("."); !sent) return sent;
  return send(FinishedEvent{cancelled});
}

// One turn of the main loop for the top frame: close it, report a listing failure, or handle an entry.
Status Walk::read_next_entry() {
  DirectoryFrame& top = stack_.back();
  if (!top.listing) return close_directory_frame(false);
  auto next = top.listing->next_name();
  if (!next) {
    // The listing reports its end from now on, so the next turn closes the directory.
    top.complete = false;
    return send_issue(top.node.path, issue_kind_for_error(next.error()),
                      "Could not enumerate a directory entry: " + next.error().text);
  }
  if (!*next) return close_directory_frame(false);
  return handle_entry(std::string(**next));
}

Status Walk::open_directory_frame(Node node, OsResult<DirectoryListing> listing) {
  DirectoryFrame frame;
  if (listing) {
    frame.listing = std::move(*listing);
    frame.complete = true;
  } else if (auto sent = send_issue(node.path, issue_kind_for_error(listing.error()), listing.error().text); !sent) {
    return sent;
  }
  frame.node = std::move(node);
  stack_.push_back(std::move(frame));
  return {};
}

Status Walk::close_directory_frame(bool cancelled) {
  DirectoryFrame frame = std::move(stack_.back());
  stack_.pop_back();
  frame.node.complete = frame.complete && !cancelled;
  if (!stack_.empty()) add_child_totals(stack_.back(), frame.node);
  return send(NodeEvent{std::move(frame.node)});  // the listing closes with `frame`, sent or not
}

// Running snapshots, top of the stack first: each includes the open directory below it as one more
// directory, so the root's snapshot covers everything seen so far. The frames are not changed.
Status Walk::emit_partial_snapshots() {
  std::optional<Node> below;
  for (auto frame = stack_.rbegin(); frame != stack_.rend(); ++frame) {
    Node snapshot = frame->node;
    if (below) {
      snapshot.logicalBytes = saturating_add(snapshot.logicalBytes, below->logicalBytes);
      snapshot.files = saturating_add(snapshot.files, below->files);
      snapshot.allocatedBytes = saturating_add(snapshot.allocatedBytes, below->allocatedBytes);
      snapshot.directories = saturating_add(saturating_add(snapshot.directories, below->directories), 1);
    }
    snapshot.complete = false;
    if (auto sent = send(NodeEvent{snapshot}); !sent) return sent;
    below = std::move(snapshot);
  }
  return {};
}

Status Walk::handle_entry(const std::string& name) {
  DirectoryFrame& top = stack_.back();
  const bool exact_name = is_valid_utf8(name);
  std::string lossy_name = exact_name ? name : utf8_lossy(name);
  std::string display_path = relative_display_path(top.node.path, lossy_name);
  auto metadata = top.listing->entry_metadata(name);
  if (!metadata) {
    top.complete = false;
    return send_issue(std::move(display_path), issue_kind_for_error(metadata.error()), metadata.error().text);
  }
  if (!exact_name) {
    // The node shows the lossy name; the file system is still addressed by the exact bytes.
    if (auto sent = send_issue(display_path, kIssueNonUnicodeName, std::string(kNonUnicodeNameMessage)); !sent) {
      return sent;
    }
  }
  const EntryProbe probe = probe_entry_metadata(*metadata);
  Node node = build_entry_node(std::move(lossy_name), display_path, *metadata, probe);
  if (next_id_ == std::numeric_limits<std::int64_t>::max()) return make_error(std::string(kEntryLimitMessage));
  node.id = next_id_++;
  count(node);
  const bool directory = node.kind == kKindDirectory;
  // A file or a link is finished already: folded first, its node can be handed on without a copy.
  if (!directory) add_child_totals(stack_.back(), node);
  if (auto sent = send(NodeEvent{directory ? node : std::move(node)}); !sent) return sent;
  if (probe.warning) {
    if (auto sent = send_issue(display_path, kIssueAllocationUnavailable, *probe.warning); !sent) return sent;
  }
  if (directory) {
    if (auto handled = enter_or_fold_directory(std::move(node), name, *metadata); !handled) return handled;
  }
  if (elapsed_millis(progress_clock_) < kProgressIntervalMillis) return {};
  if (auto sent = emit_partial_snapshots(); !sent) return sent;
  if (auto sent = send_progress(std::move(display_path)); !sent) return sent;
  progress_clock_ = MonotonicClock::now();
  return {};
}

// A directory on another file system (a mount point, /proc under "/") is reported and not entered: it
// counts as a directory, its totals stay zero with a known allocated size, and its parent is incomplete.
// A reparse directory that is no link is not entered either, and its allocated size is unknown.
Status Walk::enter_or_fold_directory(Node node, const std::string& name, const EntryMetadata& metadata) {
  if ((metadata.attributes & kFileAttributeReparsePoint) != 0) {
    node.allocatedBytes = std::nullopt;
    return skip_directory(std::move(node), kIssueReparseDirectorySkipped, kReparseDirectorySkippedMessage);
  }
  if (metadata.device != root_device_) {
    return skip_directory(std::move(node), kIssueMountBoundarySkipped, kMountBoundarySkippedMessage);
  }
  auto listing = stack_.back().listing->open_child(name);
  return open_directory_frame(std::move(node), std::move(listing));
}

// The issue follows the node as first sent; a node whose state changed since is sent again after it.
Status Walk::skip_directory(Node node, std::string_view kind, std::string_view message) {
  if (auto sent = send_issue(node.path, kind, std::string(message)); !sent) return sent;
  if (!node.allocatedBytes) {
    if (auto sent = send(NodeEvent{node}); !sent) return sent;
  }
  add_child_totals(stack_.back(), node);
  return {};
}

Node Walk::build_entry_node(std::string lossy_name, const std::string& display_path, const EntryMetadata& metadata,
                            const EntryProbe& probe) {
  Node node;
  node.parentId = stack_.back().node.id;
  node.name = std::move(lossy_name);
  node.path = display_path;
  node.kind = classify(metadata, probe);
  node.modified = format_modified_time(metadata);
  node.shared = probe.identity.has_value();
  node.allocatedBytes = 0;
  if (node.kind == kKindFile) {
    node.logicalBytes = metadata.length;
    node.files = 1;
    node.complete = true;
    // Every link of a multiply linked file is shared; its space counts once, at the first link met.
    const bool repeated = probe.identity && !identities_.insert(*probe.identity).second;
    node.allocatedBytes = repeated ? std::optional<std::uint64_t>(0) : probe.allocatedSize;
  } else if (node.kind == kKindLink) {
    node.complete = true;
  }
  return node;
}

void Walk::count(const Node& node) {
  counters_.entries = saturating_add(counters_.entries, 1);
  if (node.kind == kKindFile) counters_.files = saturating_add(counters_.files, 1);
  if (node.kind == kKindDirectory) counters_.directories = saturating_add(counters_.directories, 1);
  counters_.logicalBytes = saturating_add(counters_.logicalBytes, node.logicalBytes);
}

}  // namespace

Status walk_scan_root(ScanRoot root, const CancelFlag& cancel, const ScanEventSink& sink) {
  return Walk(cancel, sink).run(std::move(root));
}

Status scan_directory(const std::string& root, const CancelFlag& cancel, const ScanEventSink& sink) {
  auto checked = check_scan_root(root);
  if (!checked) return std::move(checked).take_error();
  return walk_scan_root(std::move(*checked), cancel, sink);
}

}  // namespace kestova
