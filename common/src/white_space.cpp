/*
 * Strips Unicode white space from both ends of UTF-8 text, decoding one sequence at a time, first
 * forward from the start and then backward from the end. Either scan stops at ill-formed bytes,
 * which stay in the result. That result is a view into the caller's bytes, which must outlive it.
 */
#include "kestova/common/white_space.h"

#include <cstddef>

#include "kestova/common/utf8.h"

namespace kestova {
namespace {

// One well-formed UTF-8 sequence at `text[at]`; length 0 when there is none.
struct CodePoint {
  char32_t value = 0;
  std::size_t length = 0;
};

CodePoint decode_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) return {};
  // The lead byte only proposes a length; without this check the overlong C0 A0 would decode to a
  // space.
  if (!is_valid_utf8(text.substr(at, length))) return {};
  // For E3 80 80 the mask 0x7F >> 3 leaves 3, and two six-bit shifts make it 0x3000.
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (byte(at + i) & 0x3F);
  return {value, length};
}

// Byte length of the last well-formed sequence ending at `end`, or 0.
std::size_t last_sequence_length(std::string_view text, std::size_t end) {
  // Continuation bytes cannot start a sequence, so the shortest match is the right one; the
  // exact-length test refuses a sequence that stops before `end`.
  for (std::size_t length = 1; length <= 4 && length <= end; ++length) {
    const CodePoint point = decode_at(text, end - length);
    if (point.length == length) return length;
  }
  return 0;
}

}  // namespace

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_unicode_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const CodePoint point = decode_at(text, begin);
    if (point.length == 0 || !is_unicode_white_space(point.value)) break;
    begin += point.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t length = last_sequence_length(text, end);
    if (length == 0 || !is_unicode_white_space(decode_at(text, end - length).value)) break;
    end -= length;
  }
  return text.substr(begin, end - begin);
}

}  // namespace kestova
