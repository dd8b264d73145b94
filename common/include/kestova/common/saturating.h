// Saturating unsigned arithmetic: counters and byte sums stop at the largest value instead of wrapping.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace kestova {

constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = a + b;
  return sum < a ? std::numeric_limits<std::uint64_t>::max() : sum;
}

// A sum that is known only while both parts are known.
constexpr std::optional<std::uint64_t> saturating_add(std::optional<std::uint64_t> a,
                                                      std::optional<std::uint64_t> b) {
  if (!a || !b) return std::nullopt;
  return saturating_add(*a, *b);
}

}  // namespace kestova
