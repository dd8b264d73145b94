#include "main_thread.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kestova::shell {
namespace {

// Work handed over from another thread while no thread owns the main context (as once the main loop has
// ended) is queued, not run on the thread that handed it over: there it could reach the window's toolkit
// from the wrong thread. It runs on the thread that next runs the main context.
TEST(MainThreadTest, WorkIsQueuedEvenWhenNoMainLoopRuns) {
  std::atomic<bool> ran{false};
  std::thread::id ran_on;
  std::thread other([&] {
    run_on_main_thread([&] {
      ran_on = std::this_thread::get_id();
      ran = true;
    });
    EXPECT_FALSE(ran) << "run on the thread that handed it over";
  });
  other.join();
  for (int turn = 0; turn < 100 && !ran; ++turn) g_main_context_iteration(nullptr, FALSE);
  EXPECT_TRUE(ran);
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

}  // namespace
}  // namespace kestova::shell
