// A strict decoder of standard Base64 (RFC 4648 alphabet): the "=" padding must be present and canonical
// and the unused bits of the last character must be zero, so every blob has exactly one accepted spelling.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestova {

std::optional<std::string> decode_base64_strict(std::string_view text);

}  // namespace kestova
