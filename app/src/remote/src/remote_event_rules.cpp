#include "kestova/remote/remote_event_rules.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestova {

namespace {

constexpr std::size_t kLongestPath = 32768;
constexpr std::size_t kLongestShortText = 128;  // issue kind, node modification time
constexpr std::size_t kLongestMessage = 32768;

constexpr std::uint64_t kLargestPageNumber = (std::uint64_t{1} << 53) - 1;

bool fits(std::uint64_t value) { return value <= kLargestPageNumber; }

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

bool is_acceptable_node(const Node& node) {
  if (node.id < 0) return false;
  if (node.parentId && (*node.parentId < 0 || *node.parentId >= node.id)) return false;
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

bool is_safe_relative_path(std::string_view path) {
  if (path.empty() || path.size() > kLongestPath || has_nul(path) || path.front() == '/') return false;
  std::size_t start = 0;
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

}  // namespace kestova
