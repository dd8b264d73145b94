#include "kestova/common/bounded_channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kestova {
namespace {

using namespace std::chrono_literals;
using Channel = BoundedChannel<int>;

// Receives every item, in order; the sender is held at the capacity and never runs ahead of it.
TEST(BoundedChannelTest, ABlockedSenderGoesOnAsTheReceiverDrainsAndEveryItemArrivesInOrder) {
  auto [sender, receiver] = Channel::open(64);
  std::atomic<int> sent{0};
  std::thread producer([&sent, sender = std::move(sender)]() mutable {
    for (int i = 0; i < 1000; ++i) {
      if (!sender.send(i)) return;
      ++sent;
    }
  });
  // The producer may start late on a busy machine: wait, bounded, for it to fill the channel, then see it held.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (sent.load() < 64 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(sent.load(), 64);
  std::optional<int> item;
  for (int expected = 0; expected < 1000; ++expected) {
    ASSERT_EQ(receiver.receive_for(5s, item), Channel::Received::Item);
    EXPECT_EQ(*item, expected);
    EXPECT_LE(sent.load() - expected, 65);
  }
  EXPECT_EQ(receiver.receive_for(5s, item), Channel::Received::Closed);
  producer.join();
}

TEST(BoundedChannelTest, ClosingTheReceiverFailsTheBlockedSend) {
  auto [sender, receiver] = Channel::open(2);
  std::atomic<bool> refused{false};
  std::thread producer([&refused, sender = std::move(sender)]() mutable {
    for (int i = 0; i < 3; ++i) {
      if (!sender.send(i)) refused = true;
    }
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(refused.load());
  receiver.close();
  producer.join();
  EXPECT_TRUE(refused.load());
}

}  // namespace
}  // namespace kestova
