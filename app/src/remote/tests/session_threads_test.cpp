#include "../src/session_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace kestova {
namespace {

using namespace std::chrono_literals;

// The reader's thread must not end the program: an exception is the read error the session already knows.
TEST(SessionThreadsTest, AnExceptionWhileReadingArrivesAsTheReadError) {
  auto [sender, receiver] = EventLineChannel::open(64);
  int reads = 0;
  forward_lines_from(
      [&reads](char* data, std::size_t size) -> Result<std::size_t> {
        if (reads++ > 0) throw std::runtime_error("out of memory");
        const std::string line = "{\"event\":\"finished\",\"cancelled\":false}\n";
        std::memcpy(data, line.data(), std::min(size, line.size()));
        return line.size();
      },
      sender);
  std::optional<Result<CheckedLine>> entry;
  ASSERT_EQ(receiver.receive_for(1s, entry), EventLineChannel::Received::Item);
  ASSERT_TRUE(*entry);
  EXPECT_EQ((*entry)->verdict, CheckedLine::Verdict::Accepted);
  EXPECT_EQ((*entry)->event, ScanEvent(FinishedEvent{false}));
  ASSERT_EQ(receiver.receive_for(1s, entry), EventLineChannel::Received::Item);
  ASSERT_FALSE(*entry);
  EXPECT_EQ(entry->error(), "Could not read SSH scan data");
}

}  // namespace
}  // namespace kestova
