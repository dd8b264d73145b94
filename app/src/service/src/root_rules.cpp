/*
 * Judges POSIX and Windows paths by their text alone, on whatever platform the code runs: whether
 * a path is absolute and what name a root gets. The Windows side first measures the prefix
 * (verbatim, device, share or drive), and only what follows it is searched for a last component.
 * The root-name functions trim trailing separators before that search and fall back to the
 * untrimmed root when it yields no usable name.
 */
#include "kestova/service/root_rules.h"

#include <cstdint>
#include <vector>

#include "kestova/common/utf8.h"

namespace kestova {
namespace {

std::string_view strip_trailing(std::string_view path, std::string_view separators) {
  while (!path.empty() && separators.find(path.back()) != std::string_view::npos) path.remove_suffix(1);
  return path;
}

// The last component of `rest` split at `separators`, skipping empty and (unless verbatim) "." parts.
std::optional<std::string> last_component(std::string_view rest, std::string_view separators,
                                          bool skip_dot) {
  std::optional<std::string_view> last;
  std::size_t start = 0;
  // With `<=` a trailing separator gives one last empty part, which is skipped; `end + 1` then
  // passes the size and ends the loop.
  while (start <= rest.size()) {
    std::size_t end = rest.find_first_of(separators, start);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view part = rest.substr(start, end - start);
    if (!part.empty() && !(skip_dot && part == ".")) last = part;
    start = end + 1;
  }
  if (!last || *last == ".." || *last == ".") return std::nullopt;  // a verbatim "." is no name either
  return std::string(*last);
}

bool is_windows_separator(char c) { return c == '\\' || c == '/'; }

bool has_drive(std::string_view path) {
  return path.size() >= 2 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
         path[1] == ':';
}

// Index just after the `count` components that start at `at` (the separators between them included).
std::size_t end_of_components(std::string_view path, std::size_t at, int count, std::string_view separators) {
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      if (at >= path.size()) return path.size();
      ++at;  // the separator between two components
    }
    const std::size_t end = path.find_first_of(separators, at);
    at = end == std::string_view::npos ? path.size() : end;
  }
  return at;
}

// `length` covers the leading characters that can never supply a name; `verbatim` means that only
// a backslash separates and that "." counts as a component.
struct WindowsPrefix {
  std::size_t length = 0;
  bool verbatim = false;
  bool absolute = false;
};

// For `\\srv\share\a` the server ends at 5 and the share at 11, so the length is 11 and `\a` is
// left to search.
WindowsPrefix windows_prefix(std::string_view path) {
  const bool two_separators = path.size() >= 2 && is_windows_separator(path[0]) && is_windows_separator(path[1]);
  // Tested before the share form, which also begins with two separators and would take "?" for a
  // server.
  if (path.starts_with("\\\\?\\")) {
    std::string_view rest = path.substr(4);
    // "UNC\" fills positions 4 to 7, so the server starts at 8.
    if (rest.starts_with("UNC\\")) return {end_of_components(path, 8, 2, "\\"), true, true};
    return {end_of_components(path, 4, 1, "\\"), true, true};
  }
  if (two_separators && path.size() >= 4 && path[2] == '.' && is_windows_separator(path[3])) {
    return {end_of_components(path, 4, 1, "\\/"), false, true};
  }
  if (two_separators) {
    // A UNC path needs a server and a share name.
    const std::size_t server_end = path.find_first_of("\\/", 2);
    const bool has_share = server_end != std::string_view::npos && server_end > 2 && server_end + 1 < path.size() &&
                           !is_windows_separator(path[server_end + 1]);
    return {end_of_components(path, 2, 2, "\\/"), false, has_share};
  }
  if (has_drive(path)) {
    // `C:data` depends on the drive's current folder, so only a separator after the colon makes
    // the path absolute.
    return {2, false, path.size() >= 3 && is_windows_separator(path[2])};
  }
  return {};
}

}  // namespace

bool posix_is_absolute(std::string_view path) { return path.starts_with('/'); }

std::optional<std::string> posix_final_component(std::string_view path) {
  return last_component(path, "/", true);
}

bool windows_is_absolute(std::string_view path) { return windows_prefix(path).absolute; }

std::optional<std::string> windows_final_component(std::string_view path) {
  const WindowsPrefix prefix = windows_prefix(path);
  return last_component(path.substr(prefix.length), prefix.verbatim ? "\\" : "\\/", !prefix.verbatim);
}

namespace {

std::string root_name_from(std::string_view root, const std::optional<std::string>& component) {
  if (component && !component->empty() && is_valid_utf8(*component)) return *component;
  return std::string(root);
}

}  // namespace

std::string posix_root_name(std::string_view root) {
  return root_name_from(root, posix_final_component(strip_trailing(root, "/")));
}

std::string windows_root_name(std::string_view root) {
  // `C:\` is trimmed to `C:`, which is all prefix and has no component, so the result is `C:\` as
  // received.
  return root_name_from(root, windows_final_component(strip_trailing(root, "\\/")));
}

}  // namespace kestova
