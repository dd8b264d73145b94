// Random bytes from the operating system's secure source (getrandom), for identifiers and unguessable names.
//
// Threading: any thread.
#pragma once

#include <cstdint>
#include <span>

#include "kestova/common/result.h"

namespace kestova {

// Fills every byte of `bytes`; blocks only until the system's pool is first initialised.
Status fill_secure_random(std::span<std::uint8_t> bytes);

}  // namespace kestova
