// Standard Base64 (RFC 4648, with padding) and UTF-16LE bytes: the encodings in which the helpers
// travel inside the ssh command line and on its standard input.
#pragma once

#include <string>
#include <string_view>

namespace kestova {

std::string base64_encode(std::string_view bytes);

// The UTF-16LE bytes of UTF-8 text, as PowerShell's -EncodedCommand expects. The text is one of our
// own embedded texts and is valid UTF-8.
std::string utf16le_bytes(std::string_view utf8);

}  // namespace kestova
