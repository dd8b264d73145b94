// Scan ids: lower-case, hyphenated version-4 UUIDs drawn from the operating system's secure random source.
//
// Threading: callable from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "kestova/common/result.h"

namespace kestova {

// The 8-4-4-4-12 form of `bytes` with the version (4) and variant (10xx) bits set.
std::string format_uuid_v4(std::array<std::uint8_t, 16> bytes);

// A fresh scan id, or the random source's error text.
Result<std::string> new_scan_id();

}  // namespace kestova
