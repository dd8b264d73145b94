// The capacity of a pipe: Linux starts every pipe with 64 KiB and lets its owner raise that up to the
// limit in /proc/sys/fs/pipe-max-size.
#include <fcntl.h>

#include <fstream>
#include <limits>
#include <optional>

#include "kestova/platform/process.h"

namespace kestova {

namespace {

// The limit for unprivileged pipes, or none when it cannot be read.
std::optional<std::size_t> pipe_max_size() {
  std::ifstream in("/proc/sys/fs/pipe-max-size");
  std::size_t limit = 0;
  if (in >> limit && limit > 0) return limit;
  return std::nullopt;
}

}  // namespace

Result<std::size_t> PipeEnd::enlarge_capacity(std::size_t bytes) {
  const std::optional<std::size_t> limit = pipe_max_size();
  if (limit && bytes > *limit) bytes = *limit;
  // A refusal (the limit, or the user's total of pipe memory) leaves the capacity as it was.
  if (bytes <= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    (void)fcntl(fd_, F_SETPIPE_SZ, static_cast<int>(bytes));
  }
  const int capacity = fcntl(fd_, F_GETPIPE_SZ);
  if (capacity < 0) return make_error(last_os_error().text);
  return static_cast<std::size_t>(capacity);
}

}  // namespace kestova
