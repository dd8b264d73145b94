/*
 * Enlarges a pipe through its read end, then fills it through the write end until a write would
 * block, so the reported capacity is compared with what the kernel really takes.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "kestova/platform/process.h"

namespace kestova {
namespace {

// How many bytes the pipe takes, with nobody reading, before a write would block.
std::size_t bytes_that_fit(PipeEnd& write_end) {
  const int fd = write_end.native_handle();
  // Without this the write after the last fitting one would wait forever, as nobody reads.
  EXPECT_EQ(fcntl(fd, F_SETFL, O_NONBLOCK), 0);
  const std::string chunk(4096, 'x');
  std::size_t total = 0;
  for (;;) {
    const ssize_t n = write(fd, chunk.data(), chunk.size());
    if (n <= 0) return total;
    total += static_cast<std::size_t>(n);
  }
}

std::size_t system_limit() {
  std::ifstream in("/proc/sys/fs/pipe-max-size");
  std::size_t limit = 0;
  in >> limit;
  return limit;
}

TEST(PipeCapacityTest, AnEnlargedPipeHoldsWhatWasAskedForUpToTheSystemLimit) {
  const std::size_t limit = system_limit();
  ASSERT_GT(limit, 65536u);
  // With a limit of 1048576, both 1048576 and 4194304 asked give 1048576: the second request is
  // cut to the limit, not refused.
  for (const std::size_t asked : {std::size_t{1} << 20, limit * 4}) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    PipeEnd read_end(fds[0]);
    PipeEnd write_end(fds[1]);
    auto capacity = read_end.enlarge_capacity(asked);
    ASSERT_TRUE(capacity) << capacity.error();
    EXPECT_EQ(*capacity, std::min(asked, limit));
    EXPECT_EQ(bytes_that_fit(write_end), *capacity);
  }
}

TEST(PipeCapacityTest, AClosedPipeAnswersAnError) {
  PipeEnd closed;
  EXPECT_FALSE(closed.enlarge_capacity(std::size_t{1} << 20));
}

}  // namespace
}  // namespace kestova
