// The system's parsers for textual IP addresses, used to tell an address literal from a host name.
// Threading: pure functions, safe from any thread.
#pragma once

#include <string_view>

namespace kestova {

// Four decimal parts 0 to 255 separated by dots, with no leading zeros.
bool is_ipv4_literal(std::string_view text);
// The textual IPv6 forms: up to eight hexadecimal groups, "::" shortening and an IPv4 tail; no brackets,
// no zone.
bool is_ipv6_literal(std::string_view text);

}  // namespace kestova
