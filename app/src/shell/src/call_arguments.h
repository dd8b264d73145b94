// Reading a command call's address: the name from its path and the arguments from its query, both
// percent-decoded, with the arguments' size bounded before and after decoding. Kept apart from the scheme
// handler so that the rules can be tested without a web view.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kestova/common/result.h"

namespace kestova::shell {

// An argument object is a few hundred bytes; 4 MiB of decoded text is not a call of our page. The encoded
// text may take three bytes ("%XX") for each decoded one.
inline constexpr std::size_t kMaxArgumentBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxEncodedArgumentBytes = 3 * kMaxArgumentBytes;

inline constexpr std::string_view kUnreadableArguments = "the command arguments could not be read";
inline constexpr std::string_view kArgumentsTooLarge = "the command arguments are too large";

// Percent-decoded; nothing for a malformed escape ("%", "%4", "%zz") or an escaped NUL.
std::optional<std::string> percent_decoded(std::string_view text);

// The arguments of a call from its still-encoded query (an absent query is the empty text).
Result<std::string> decode_call_arguments(const std::optional<std::string>& query);

}  // namespace kestova::shell
