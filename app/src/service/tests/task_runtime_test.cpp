#include "kestova/service/task_runtime.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <future>

namespace kestova {
namespace {

#if !defined(__SANITIZE_ADDRESS__)
// This process's address space in bytes, from /proc/self/statm.
unsigned long long address_space_bytes() {
  unsigned long long pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "re")) {
    if (std::fscanf(statm, "%llu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return pages * 4096;
}

// Ends the process with 0 when the pool was made and refused work with the system's reason.
[[noreturn]] void start_a_pool_without_room_for_threads() {
  const rlim_t room = address_space_bytes() + (4 << 20);
  const rlimit tight{room, room};
  if (::setrlimit(RLIMIT_AS, &tight) != 0) std::_Exit(3);
  WorkerPool pool(4);
  Status posted = pool.post([] {});
  std::_Exit(!posted && posted.error().find("no worker thread could be started: ") == 0 ? 0 : 1);
}
#endif

// With too little address space left for a thread's stack, no worker can start: the pool is made all the
// same (instead of ending the process) and refuses work with the system's reason, so that a command is
// answered rather than left waiting. A pool that started its threads runs what it is given.
TEST(WorkerPoolTest, APoolWhoseThreadsCannotStartRefusesWork) {
  WorkerPool pool(2);
  std::promise<void> ran;
  ASSERT_TRUE(pool.post([&ran] { ran.set_value(); }));
  ran.get_future().wait();
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(start_a_pool_without_room_for_threads(), ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
}  // namespace kestova
