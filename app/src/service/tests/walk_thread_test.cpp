#include "src/walk_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "kestova/scanner.h"
#include "tests/service_fixture.h"

namespace kestova::testing {
namespace {

using namespace std::chrono_literals;

// What the producer can have handed over but the sink not yet applied: the channel's batches, the one
// being filled and the one being applied.
constexpr int kMostEventsInFlight = 64 * (8 + 2);

NodeEvent numbered(int id) {
  Node node;
  node.id = id;
  return NodeEvent{node};
}

// Sends numbered nodes until the sink refuses one or `count` have gone; counts what it sent.
ScanProducer numbered_producer(int count, std::atomic<int>& sent) {
  return [count, &sent](const ScanEventSink& forward) -> Status {
    for (int id = 1; id <= count; ++id) {
      if (Status forwarded = forward(numbered(id)); !forwarded) return forwarded;
      ++sent;
    }
    return {};
  };
}

class WalkThreadTest : public ServiceTest {};

TEST_F(WalkThreadTest, TheWalksEventsArriveInOrderOnTheCallingThread) {
  const std::filesystem::path root = folder_ / "tree";
  make_tree(root, 300, 10);  // several batches, with directories closing between them
  std::vector<ScanEvent> direct;
  ASSERT_TRUE(scan_directory(root.string(), CancelFlag(), [&](ScanEvent event) {
    direct.push_back(std::move(event));
    return Status();
  }));

  std::vector<ScanEvent> handed_over;
  bool elsewhere = false;
  const std::thread::id caller = std::this_thread::get_id();
  const Status walked = walk_on_own_thread(root.string(), CancelFlag(), [&](ScanEvent event) {
    elsewhere = elsewhere || std::this_thread::get_id() != caller;
    handed_over.push_back(std::move(event));
    return Status();
  });
  EXPECT_TRUE(walked) << walked.error();
  EXPECT_FALSE(elsewhere);
  EXPECT_EQ(handed_over, direct);
}

TEST_F(WalkThreadTest, ASinkErrorStopsAProducerThatRanAheadOnlyAsFarAsTheBound) {
  std::atomic<int> sent{0};
  int applied = 0;
  const Status result = produce_on_own_thread(numbered_producer(1'000'000, sent), [&](ScanEvent) -> Status {
    if (++applied < 3) return {};
    std::this_thread::sleep_for(50ms);  // time for the producer to fill the channel
    return make_error("disk full");
  });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "disk full");
  EXPECT_EQ(applied, 3);
  // Returned only after the producer's thread ended, so the count no longer moves.
  EXPECT_LE(sent.load(), 3 + kMostEventsInFlight);
}

TEST_F(WalkThreadTest, AProducersOwnEndComesAfterAllItsEvents) {
  std::vector<int> ids;
  const auto collect = [&ids](ScanEvent event) {
    ids.push_back(static_cast<int>(std::get<NodeEvent>(event).node.id));
    return Status();
  };
  const Status failed = produce_on_own_thread(
      [](const ScanEventSink& forward) -> Status {
        for (int id = 1; id <= 100; ++id) (void)forward(numbered(id));
        return make_error("The scan exceeded its supported entry count");
      },
      collect);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "The scan exceeded its supported entry count");
  ASSERT_EQ(ids.size(), 100u);
  EXPECT_EQ(ids.back(), 100);

  EXPECT_THROW(produce_on_own_thread([](const ScanEventSink&) -> Status { throw std::runtime_error("unwound"); },
                                     collect),
               std::runtime_error);
}

// A producer held up between two events (as a walk in a slow listing) leaves the caller idle: the idle hook
// runs there, after the events sent so far and before the next; its error stops the producer as a sink's does.
TEST_F(WalkThreadTest, TheIdleHookRunsWhileTheProducerIsHeldUp) {
  for (const bool hook_fails : {false, true}) {
    SCOPED_TRACE(hook_fails ? "the hook fails" : "the hook succeeds");
    std::atomic<bool> idled{false};
    std::vector<std::string> seen;
    const ScanProducer held_up = [&idled](const ScanEventSink& forward) -> Status {
      if (Status sent = forward(ProgressEvent{1, 0, 1, 0, "first"}); !sent) return sent;  // goes at once
      for (int i = 0; i < 3000 && !idled; ++i) std::this_thread::sleep_for(10ms);  // bounded: 30 s
      return forward(ProgressEvent{2, 0, 1, 0, "second"});
    };
    const Status result = produce_on_own_thread(
        held_up,
        [&seen](ScanEvent event) {
          seen.push_back(std::get<ProgressEvent>(event).currentPath);
          return Status();
        },
        [&]() -> Status {
          if (seen.empty()) return {};  // idle before the producer's thread sent anything
          if (!idled) seen.push_back("idle");
          idled = true;
          return hook_fails ? Status(make_error("disk full")) : Status();
        });
    if (hook_fails) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), "disk full");
      EXPECT_EQ(seen, (std::vector<std::string>{"first", "idle"}));
    } else {
      EXPECT_TRUE(result) << result.error();
      EXPECT_EQ(seen, (std::vector<std::string>{"first", "idle", "second"}));
    }
  }
}

}  // namespace
}  // namespace kestova::testing
