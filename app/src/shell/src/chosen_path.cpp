/*
 * Copies the path byte by byte, skipping a slash after a kept slash: "//a///b" becomes "/a/b".
 */
#include "chosen_path.h"

namespace kestova::shell {

std::string collapse_repeated_slashes(std::string_view path) {
  std::string clean;
  clean.reserve(path.size());
  for (const char c : path) {
    if (c == '/' && !clean.empty() && clean.back() == '/') continue;
    clean.push_back(c);
  }
  return clean;
}

}  // namespace kestova::shell
