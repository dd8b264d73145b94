// A seam for tests of trust_host_key: `between_read_and_append` runs while the trusted-host lock is held,
// after the file has been read and before anything is written, so that tests can widen the race window
// or fail abnormally inside the lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "kestova/common/result.h"

namespace kestova {

Status trust_host_key_with(std::string_view host, std::uint16_t port, std::string_view key_line,
                           const std::filesystem::path& known_hosts,
                           const std::function<void()>& between_read_and_append);

}  // namespace kestova
