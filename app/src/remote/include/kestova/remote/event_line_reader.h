// Reads the remote helper's output one event line at a time, never holding more than one line of at
// most 262,144 bytes. One reader belongs to the thread that forwards the lines; it is not shared.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kestova/common/result.h"

namespace kestova {

inline constexpr std::size_t kLargestEventLine = 262144;  // line feed included
// Large reads keep ssh's own output buffer short: each read that frees only a little of the pipe costs ssh a
// write and a move of all it still holds.
inline constexpr std::size_t kLineReaderBuffer = 65536;

// A byte stream behind a fixed buffer. `read` fills up to `size` bytes and answers how many it gave,
// 0 at the end of the stream, or an error.
class BufferedReader {
 public:
  using ReadBytes = std::function<Result<std::size_t>(char* data, std::size_t size)>;

  explicit BufferedReader(ReadBytes read, std::size_t capacity = kLineReaderBuffer);

  // The bytes held and not yet taken; empty after `refill` found the end of the stream.
  std::string_view buffered() const;
  void consume(std::size_t count);
  // Reads more when nothing is held. Answers false at the end of the stream.
  Result<bool> refill();

 private:
  ReadBytes read_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// One line without its trailing carriage returns and line feeds, or no value at the end of the stream.
// Errors: "Could not read SSH scan data", "The SSH helper returned an oversized event.",
// "The SSH helper returned invalid UTF-8".
Result<std::optional<std::string>> read_event_line(BufferedReader& reader);

}  // namespace kestova
