// SipHash-2-4: a 64-bit digest of bytes under a secret 128-bit key. Without the key a remote host cannot
// make two texts share a digest, so a digest can stand in for a text that would cost too much to keep.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "kestova/common/result.h"

namespace kestova {

using DigestKey = std::array<std::uint64_t, 2>;

// Pure; any thread.
std::uint64_t keyed_digest(const DigestKey& key, std::string_view bytes);

// A new secret key from the system's secure random source; one for each session.
Result<DigestKey> random_digest_key();

}  // namespace kestova
