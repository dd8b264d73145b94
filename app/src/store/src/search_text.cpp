#include "search_text.h"

#include "kestova/common/white_space.h"

namespace kestova::detail {

bool is_blank_search(std::string_view text) { return trim_unicode_white_space(text).empty(); }

std::string like_contains_pattern(std::string_view text) {
  std::string pattern = "%";
  pattern.reserve(text.size() + 2);
  // Escaping character by character equals the three replacements in turn: none of them inserts a
  // character that a later one would change again, except the backslash, which comes first.
  for (char c : text) {
    if (c == '\\' || c == '%' || c == '_') pattern += '\\';
    pattern += c;
  }
  pattern += '%';
  return pattern;
}

}  // namespace kestova::detail
