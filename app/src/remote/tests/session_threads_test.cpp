#include "../src/session_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace kestova {
namespace {

using namespace std::chrono_literals;

const std::string kFinishedLine = "{\"event\":\"finished\",\"cancelled\":false}\n";

std::size_t give(const std::string& bytes, char* data, std::size_t size) {
  const std::size_t count = std::min(size, bytes.size());
  std::memcpy(data, bytes.data(), count);
  return count;
}

// The reader's thread must not end the program: an exception is the read error the session already knows,
// and the lines read before it still arrive first.
TEST(SessionThreadsTest, AnExceptionWhileReadingArrivesAsTheReadError) {
  auto [sender, receiver] = EventLineChannel::open(4);
  int reads = 0;
  forward_lines_from(
      [&reads](char* data, std::size_t size) -> Result<std::size_t> {
        if (reads++ > 0) throw std::runtime_error("out of memory");
        return give(kFinishedLine, data, size);
      },
      sender);
  std::optional<CheckedBatch> batch;
  ASSERT_EQ(receiver.receive_for(1s, batch), EventLineChannel::Received::Item);
  ASSERT_EQ(batch->size(), 1u);
  ASSERT_TRUE(batch->front());
  EXPECT_EQ(batch->front()->verdict, CheckedLine::Verdict::Accepted);
  EXPECT_EQ(batch->front()->event, ScanEvent(FinishedEvent{false}));
  ASSERT_EQ(receiver.receive_for(1s, batch), EventLineChannel::Received::Item);
  ASSERT_EQ(batch->size(), 1u);
  ASSERT_FALSE(batch->front());
  EXPECT_EQ(batch->front().error(), "Could not read SSH scan data");
}

// Lines travel in batches, but none waits for a read that may block on a slow helper: before each read,
// every whole line read so far has reached the receiver, in order; a partial line is held for its end.
TEST(SessionThreadsTest, EveryWholeLineIsSentBeforeTheNextRead) {
  const std::vector<std::string> reads = {kFinishedLine + kFinishedLine + "{\"event\":\"fin", "ished\"",
                                          ",\"cancelled\":true}\n" + kFinishedLine + "not json\n"};
  const std::vector<std::size_t> lines_seen_before = {0, 2, 2, 5};
  auto [sender, receiver] = EventLineChannel::open(4);
  std::vector<CheckedEntry> received;
  std::size_t read = 0;
  forward_lines_from(
      [&](char* data, std::size_t size) -> Result<std::size_t> {
        std::optional<CheckedBatch> batch;
        while (receiver.receive_for(0ms, batch) == EventLineChannel::Received::Item) {
          for (CheckedEntry& entry : *batch) received.push_back(std::move(entry));
        }
        EXPECT_EQ(received.size(), lines_seen_before.at(std::min(read, reads.size()))) << "before read " << read;
        if (read == reads.size()) return std::size_t{0};
        return give(reads[read++], data, size);
      },
      sender);
  ASSERT_EQ(received.size(), 5u);
  const std::vector<CheckedLine::Verdict> verdicts = {CheckedLine::Verdict::Accepted, CheckedLine::Verdict::Accepted,
                                                      CheckedLine::Verdict::Accepted, CheckedLine::Verdict::Accepted,
                                                      CheckedLine::Verdict::NotAnEvent};
  for (std::size_t i = 0; i < received.size(); ++i) {
    ASSERT_TRUE(received[i]) << i;
    EXPECT_EQ(received[i]->verdict, verdicts[i]) << i;
  }
  EXPECT_EQ(received[2]->event, ScanEvent(FinishedEvent{true}));
}

}  // namespace
}  // namespace kestova
