// The Unicode White_Space property, by which scan roots and searches are trimmed and OpenSSH texts split.
#pragma once

#include <string_view>

namespace kestova {

bool is_unicode_white_space(char32_t c);

// `text` without Unicode White_Space at either end. Ill-formed UTF-8 is left as it stands, so a text
// holding any is never blank.
std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace kestova
