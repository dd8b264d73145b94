/*
 * Judges the events of a remote scan, both one at a time and as a stream. The stateless checks
 * bound ids, text lengths and paths. RemoteStreamRules keeps an entry for each folder with its
 * parent id, a digest of its path, the sums it last sent and the running sums of its children. Its
 * accepts must see events in arrival order, since a node is refused unless its parent folder came
 * first. The folder sums are compared only at a finish that is not cancelled.
 */
#include "kestova/remote/remote_event_rules.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "keyed_digest.h"

namespace kestova {

namespace {

constexpr std::size_t kLongestPath = 32768;
constexpr std::size_t kLongestShortText = 128;  // issue kind, node modification time
constexpr std::size_t kLongestMessage = 32768;

// 9007199254740991: up to here a double holds every whole number exactly, beyond it neighbours
// start to merge.
constexpr std::uint64_t kLargestPageNumber = (std::uint64_t{1} << 53) - 1;

bool fits(std::uint64_t value) { return value <= kLargestPageNumber; }

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

bool is_acceptable_node(const Node& node) {
  if (node.id < 0) return false;
  // A parent's id must be smaller than its child's, so parent links can never form a cycle.
  if (node.parentId && (*node.parentId < 0 || *node.parentId >= node.id)) return false;
  // Id 0 without a parent is the root, and must be the folder "."; every other node needs a parent
  // and a path other than ".". Id 0 with a parent has already failed above, as no id from 0 up is
  // below 0.
  if (node.id == 0 && !node.parentId) {
    if (node.path != "." || node.kind != kKindDirectory) return false;
  } else if (!node.parentId || node.id <= 0 || node.path == ".") {
    return false;
  }
  if (node.name.empty() || node.name.size() > kLongestPath || has_nul(node.name)) return false;
  if (!is_safe_relative_path(node.path)) return false;
  if (node.kind != kKindFile && node.kind != kKindLink && node.kind != kKindSpecial &&
      node.kind != kKindDirectory) {
    return false;
  }
  return !node.modified || node.modified->size() <= kLongestShortText;
}

}  // namespace

// Walks the parts between slashes and refuses empty ones and "..". A lone "." passes, which the
// root's path needs.
bool is_safe_relative_path(std::string_view path) {
  if (path.empty() || path.size() > kLongestPath || has_nul(path) || path.front() == '/') return false;
  std::size_t start = 0;
  // `<=` gives a trailing slash one more round: for "a/" start becomes 2, the size, and the empty
  // last part is refused.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "..") return false;
    start = end + 1;
  }
  return true;
}

bool fits_page_numbers(const ScanEvent& event) {
  if (const auto* node = std::get_if<NodeEvent>(&event)) {
    const Node& n = node->node;
    // A negative id breaks a rule of its own; here it only must not wrap into range.
    const bool ids_fit = (n.id < 0 || fits(static_cast<std::uint64_t>(n.id))) &&
                         (!n.parentId || *n.parentId < 0 || fits(static_cast<std::uint64_t>(*n.parentId)));
    return ids_fit && fits(n.files) && fits(n.directories);
  }
  if (const auto* progress = std::get_if<ProgressEvent>(&event)) {
    return fits(progress->entries) && fits(progress->files) && fits(progress->directories);
  }
  return true;
}

// Looks at one event without any memory of earlier ones; event types not named here pass.
bool is_acceptable_remote_event(const ScanEvent& event) {
  if (const auto* node = std::get_if<NodeEvent>(&event)) return is_acceptable_node(node->node);
  if (const auto* issue = std::get_if<IssueEvent>(&event)) {
    return is_safe_relative_path(issue->path) && issue->kind.size() <= kLongestShortText &&
           issue->message.size() <= kLongestMessage;
  }
  if (const auto* progress = std::get_if<ProgressEvent>(&event)) {
    return is_safe_relative_path(progress->currentPath);
  }
  return true;
}

Result<RemoteStreamRules> RemoteStreamRules::open() {
  Result<DigestKey> key = random_digest_key();
  if (!key) return std::move(key).take_error();
  return RemoteStreamRules(*key);
}

namespace {

bool is_dot_name(std::string_view name) { return name == "." || name == ".."; }

// Equal counts pass, so a repeated progress event is accepted; a single count going down is enough
// to refuse it.
bool no_less(const ProgressEvent& now, const ProgressEvent& before) {
  return now.entries >= before.entries && now.files >= before.files && now.directories >= before.directories &&
         now.logicalBytes >= before.logicalBytes;
}

}  // namespace

RemoteStreamRules::Sums RemoteStreamRules::Sums::of(const Node& node) {
  return {node.logicalBytes, node.files, node.directories};
}

void RemoteStreamRules::Sums::add(const Sums& other, int sign) {
  // Unsigned arithmetic: taking back what was added before wraps back to the exact value.
  const auto times = static_cast<unsigned __int128>(sign);
  logical += times * other.logical;
  files += times * other.files;
  directories += times * other.directories;
}

// All three sums must fit. Equality is not required, so a folder may report more than its children
// add up to.
bool RemoteStreamRules::Sums::holds(const Sums& part) const {
  return part.logical <= logical && part.files <= files && part.directories <= directories;
}

bool RemoteStreamRules::path_joins_parent(const Node& node, const Directory& parent) const {
  // Below the root a path is its name; below any other folder, that folder's path, "/" and the name.
  if (!parent.parent_id) return node.path == node.name;
  const std::string_view path = node.path;
  // Room for the name, a slash and at least one character of parent path; without this the
  // subtraction below could wrap around.
  if (path.size() < node.name.size() + 2) return false;
  // For "a/b/c.txt" and name "c.txt" this is 9 - 5 - 1 = 3, the last slash, and "a/b" is what gets
  // digested and compared with the parent's digest.
  const std::size_t slash = path.size() - node.name.size() - 1;
  if (path[slash] != '/' || path.substr(slash + 1) != node.name) return false;
  return keyed_digest(key_, path.substr(0, slash)) == parent.path_digest;
}

// A refused node leaves the stored state as it was: each refusal comes before any sum or entry is
// changed.
bool RemoteStreamRules::accepts_node(const Node& node) {
  if (is_dot_name(node.name)) return false;
  if (!node.parentId) {
    // The root, the only node without a parent: its name may be a path ("/", "C:\") and it adds to no
    // parent.
    auto [root, first] = directories_.try_emplace(node.id);
    if (first) root->second.path_digest = keyed_digest(key_, node.path);
    root->second.sent = Sums::of(node);
    return true;
  }
  if (node.name.find('/') != std::string::npos) return false;
  const auto parent = directories_.find(*node.parentId);
  // Only folders have entries, so a node that names a file or an unknown id as its parent is
  // refused here.
  if (parent == directories_.end() || !path_joins_parent(node, parent->second)) return false;
  Sums& children = parent->second.children;
  if (node.kind != kKindDirectory) {
    children.add(Sums::of(node), 1);
    return true;
  }
  // `children` is used again after this insertion, so directories_ must be a container whose
  // insertions keep references to its elements valid.
  auto [self, first] = directories_.try_emplace(node.id);
  if (first) {
    self->second.parent_id = node.parentId;
    self->second.path_digest = keyed_digest(key_, node.path);
  } else {
    if (self->second.parent_id != node.parentId) return false;
    // Only its latest sending stands: the one before is taken back.
    children.add(self->second.sent, -1);
  }
  self->second.sent = Sums::of(node);
  self->second.sent.directories += 1;  // what it adds to its parent counts the folder itself
  children.add(self->second.sent, 1);
  return true;
}

// Can only be judged at the end: a folder is sent before its children, so its early totals may be
// too low until it is sent again.
bool RemoteStreamRules::children_fit() const {
  for (const auto& [id, directory] : directories_) {
    Sums own = directory.sent;
    // A folder sent with 2 directories is stored as 3 and becomes 2 again here; the root was
    // stored without the extra one.
    if (directory.parent_id) own.directories -= 1;  // the folder itself, counted for its parent
    if (!own.holds(directory.children)) return false;
  }
  return true;
}

bool RemoteStreamRules::accepts(const ScanEvent& event) {
  if (const auto* node = std::get_if<NodeEvent>(&event)) return accepts_node(node->node);
  if (const auto* progress = std::get_if<ProgressEvent>(&event)) {
    // Compared with the last accepted progress event, which is replaced only when this one passes.
    if (!no_less(*progress, last_progress_)) return false;
    last_progress_ = *progress;
    return true;
  }
  // A cancelled scan may stop with folder totals still incomplete, so its sums are not compared.
  if (const auto* finished = std::get_if<FinishedEvent>(&event)) return finished->cancelled || children_fit();
  return true;
}

}  // namespace kestova
