// Text helpers for the remote layer: decoding well-formed UTF-8, the Unicode White_Space property (which
// OpenSSH messages are trimmed by and key lines are split at), lines and ASCII case.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "kestova/common/white_space.h"

namespace kestova {

// Decodes the code point at `pos` of well-formed UTF-8 and advances `pos` past it.
char32_t next_code_point(std::string_view text, std::size_t& pos);

// The fields of `text` between runs of Unicode white space; none for a blank text.
std::vector<std::string_view> split_at_white_space(std::string_view text);

// Takes the next line off `rest`: up to a line feed, without it and without one carriage return before it.
// A last line without a line feed counts.
std::string_view take_line(std::string_view& rest);

// ASCII letters compared without case, every other byte exactly.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace kestova
