// The two tests that a browse search text goes through: is it blank, and its LIKE pattern.
#pragma once

#include <string>
#include <string_view>

namespace kestova::detail {

// Whether the text is empty once Unicode White_Space is trimmed from both ends, that is, whether it holds
// nothing but White_Space.
bool is_blank_search(std::string_view text);

// The LIKE pattern (ESCAPE '\') that matches names containing `text` literally: "\" "%" "_" escaped, in
// that order, then wrapped in "%". Surrounding white space stays part of the pattern.
std::string like_contains_pattern(std::string_view text);

}  // namespace kestova::detail
