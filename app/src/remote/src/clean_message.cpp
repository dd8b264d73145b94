/*
 * Decodes the raw bytes, then filters them in one pass, copying the surviving characters and
 * noting where the content that is not white space begins and ends. The final cut to that span
 * does the trimming.
 */
#include "kestova/common/utf8.h"
#include "kestova/remote/process_runner.h"
#include "unicode_text.h"

namespace kestova {
namespace {

bool is_dropped_control(char32_t c) { return (c <= 0x1F && c != 0x09 && c != 0x0A) || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string clean_message(std::string_view raw) {
  const std::string text = utf8_lossy(raw);
  std::string kept;
  // The byte ends of the first and last kept characters that are not white space.
  std::size_t content_begin = std::string::npos, content_end = 0;
  std::size_t characters = 0;
  // Dropped controls do not count towards the limit, but leading white space does, because
  // trimming comes after the cap.
  for (std::size_t pos = 0; pos < text.size() && characters < kLongestCleanMessage;) {
    const std::size_t start = pos;
    const char32_t c = next_code_point(text, pos);
    if (is_dropped_control(c)) continue;
    ++characters;
    kept.append(text, start, pos - start);
    if (!is_unicode_white_space(c)) {
      if (content_begin == std::string::npos) content_begin = kept.size() - (pos - start);
      content_end = kept.size();
    }
  }
  if (content_begin == std::string::npos) return {};
  return kept.substr(content_begin, content_end - content_begin);
}

}  // namespace kestova
