/*
 * Works on views into the caller's text without copying it, so the fields and lines handed out are
 * valid only while that text is. split_at_white_space steps through next_code_point, which keeps a
 * separator of several bytes in one piece; line ends and ASCII case need only single bytes.
 */
#include "unicode_text.h"

namespace kestova {

char32_t next_code_point(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(pos);
  std::size_t extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  if (pos + extra >= text.size()) extra = text.size() - pos - 1;  // a cut sequence: take what is there
  // The shifted mask leaves just the payload bits of the lead byte: for C3 A9, extra is 1, 0xC3 &
  // 0x1F gives 3, and (3 << 6) | 0x29 gives U+00E9.
  char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
  for (std::size_t k = 1; k <= extra; ++k) c = (c << 6) | (byte(pos + k) & 0x3F);
  pos += extra + 1;
  return c;
}

std::vector<std::string_view> split_at_white_space(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t field_start = std::string_view::npos;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const bool space = is_unicode_white_space(next_code_point(text, pos));
    if (space && field_start != std::string_view::npos) {
      fields.push_back(text.substr(field_start, start - field_start));
      field_start = std::string_view::npos;
    } else if (!space && field_start == std::string_view::npos) {
      field_start = start;
    }
  }
  if (field_start != std::string_view::npos) fields.push_back(text.substr(field_start));
  return fields;
}

std::string_view take_line(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  // Only a carriage return that stood before a found line feed goes; in a last line without one it
  // stays part of the text.
  if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace kestova
