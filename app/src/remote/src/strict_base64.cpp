#include "strict_base64.h"

#include <cstdint>

namespace kestova {
namespace {

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<std::string> decode_base64_strict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const std::size_t data_chars = last ? 4 - padding : 4;
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      int value = 0;
      if (k < data_chars) {
        value = sextet(text[i + k]);
        if (value < 0) return std::nullopt;  // also any "=" before the final padding
      }
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    // The bits of the last character beyond the last whole byte must be zero.
    if (padding == 2 && last && (group & 0xFFFF) != 0) return std::nullopt;
    if (padding == 1 && last && (group & 0xFF) != 0) return std::nullopt;
    const char decoded[3] = {static_cast<char>(group >> 16), static_cast<char>(group >> 8), static_cast<char>(group)};
    out.append(decoded, data_chars - 1);  // four characters carry three bytes, three two, two one
  }
  return out;
}

}  // namespace kestova
