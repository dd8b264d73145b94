/*
 * Fills the whole span from the kernel's random source, looping because getrandom may give fewer
 * bytes than asked or be interrupted by a signal.
 */
#include "kestova/platform/secure_random.h"

#include <cerrno>
#include <sys/random.h>

#include "kestova/platform/os_error.h"

namespace kestova {

Status fill_secure_random(std::span<std::uint8_t> bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return make_error(last_os_error().text);
    }
    filled += static_cast<std::size_t>(got);
  }
  return {};
}

}  // namespace kestova
