// UTF-8 checks and lossy conversion. Linux names are bytes: a name that is not valid UTF-8 is shown
// with U+FFFD in place of each ill-formed sequence, while the file system is still addressed by the bytes.
#pragma once

#include <string>
#include <string_view>

namespace kestova {

bool is_valid_utf8(std::string_view bytes);

// Replaces each maximal ill-formed subsequence by U+FFFD, as the Unicode standard recommends.
std::string utf8_lossy(std::string_view bytes);

}  // namespace kestova
