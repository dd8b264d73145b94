// Parsing a stored decimal byte count for arithmetic: the rebuild reads texts it did not write itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestova::detail {

// Digits only after one optional leading "+", at most 2^64-1. Anything else (empty, a sign alone, a
// minus, spaces, too large) gives nothing.
std::optional<std::uint64_t> parse_byte_total(std::string_view text);

}  // namespace kestova::detail
