/*
 * Checks every character before converting, so that from_chars can then fail only on a value too
 * large.
 */
#include "byte_total.h"

#include <charconv>

namespace kestova::detail {

std::optional<std::uint64_t> parse_byte_total(std::string_view text) {
  // Only one sign is dropped: "+5" gives 5, while "++5" fails the digit check.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace kestova::detail
