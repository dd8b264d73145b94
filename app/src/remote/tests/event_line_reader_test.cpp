#include "kestova/remote/event_line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kestova {
namespace {

// A stream that hands out `data` in pieces of at most `piece` bytes, then fails if `fail_at_end`.
BufferedReader reader_over(const std::string& data, std::size_t piece = 1000, bool fail_at_end = false) {
  auto position = std::make_shared<std::size_t>(0);
  return BufferedReader([=](char* out, std::size_t size) -> Result<std::size_t> {
    if (*position == data.size()) {
      if (fail_at_end) return make_error("pipe broke");
      return std::size_t{0};
    }
    const std::size_t count = std::min({size, piece, data.size() - *position});
    std::copy_n(data.data() + *position, count, out);
    *position += count;
    return count;
  });
}

// All lines up to the end, or the first error as the last entry prefixed with "error: ".
std::vector<std::string> read_all(BufferedReader reader) {
  std::vector<std::string> lines;
  for (int turn = 0; turn < 100; ++turn) {
    auto line = read_event_line(reader);
    if (!line) {
      lines.push_back("error: " + line.error());
      break;
    }
    if (!*line) break;
    lines.push_back(**line);
  }
  return lines;
}

TEST(ReadEventLineTest, SplitsLinesAndDropsTheirEnds) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(read_all(reader_over("a\nbb\r\n\r\nlast")), (Lines{"a", "bb", "", "last"}));
  EXPECT_EQ(read_all(reader_over("x\r\r\n", 1)), (Lines{"x"}));
  EXPECT_EQ(read_all(reader_over("")), Lines{});
  EXPECT_EQ(read_all(reader_over("one\n", 1000, true)), (Lines{"one", "error: Could not read SSH scan data"}));
  EXPECT_EQ(read_all(reader_over("ok\n\xFF\n")), (Lines{"ok", "error: The SSH helper returned invalid UTF-8"}));
  EXPECT_EQ(read_all(reader_over("caf\xC3\xA9\n")), (Lines{"caf\xC3\xA9"}));
}

TEST(ReadEventLineTest, LineOfTheLimitIsReadAndOneByteMoreIsOversized) {
  const std::string fitting(kLargestEventLine - 1, 'a');
  auto lines = read_all(reader_over(fitting + "\nnext\n", 8192));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], fitting);
  EXPECT_EQ(lines[1], "next");

  lines = read_all(reader_over(fitting + "b\n", 8192));
  EXPECT_EQ(lines, std::vector<std::string>{"error: The SSH helper returned an oversized event."});
  // Without a line feed the limit holds too: the test is made as each piece arrives.
  lines = read_all(reader_over(std::string(kLargestEventLine + 1, 'a'), 8192));
  EXPECT_EQ(lines, std::vector<std::string>{"error: The SSH helper returned an oversized event."});
}

}  // namespace
}  // namespace kestova
