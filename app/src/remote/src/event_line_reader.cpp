/*
 * Splits a byte stream into lines. BufferedReader holds one chunk from its read callback, and
 * read_event_line joins pieces of successive chunks until a line feed, the end of the stream or
 * the size limit.
 */
#include "kestova/remote/event_line_reader.h"

#include "kestova/common/utf8.h"

namespace kestova {

BufferedReader::BufferedReader(ReadBytes read, std::size_t capacity)
    : read_(std::move(read)), buffer_(capacity) {}

std::string_view BufferedReader::buffered() const {
  return std::string_view(buffer_.data() + begin_, end_ - begin_);
}

// `count` may be at most the size of buffered().
void BufferedReader::consume(std::size_t count) { begin_ += count; }

Result<bool> BufferedReader::refill() {
  // A read overwrites the buffer from its start, so it must wait until every held byte is
  // consumed.
  if (begin_ < end_) return true;
  auto count = read_(buffer_.data(), buffer_.size());
  if (!count) return std::move(count).take_error();
  begin_ = 0;
  end_ = *count;
  return *count > 0;
}

Result<std::optional<std::string>> read_event_line(BufferedReader& reader) {
  std::string line;
  // Each turn takes at least one byte and the line may not pass the limit, so the loop is bounded.
  while (true) {
    auto more = reader.refill();
    if (!more) return make_error("Could not read SSH scan data");
    if (!*more) {
      // No value means the end of the stream; a last line without a line feed is still returned.
      if (line.empty()) return std::optional<std::string>();
      break;
    }
    const std::string_view held = reader.buffered();
    const std::size_t feed = held.find('\n');
    const std::size_t take = feed == std::string_view::npos ? held.size() : feed + 1;
    // Checked before appending, and the line feed counts towards the limit.
    if (line.size() + take > kLargestEventLine) return make_error("The SSH helper returned an oversized event.");
    line.append(held.substr(0, take));
    reader.consume(take);
    if (feed != std::string_view::npos) break;
  }
  if (!is_valid_utf8(line)) return make_error("The SSH helper returned invalid UTF-8");
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return std::optional<std::string>(std::move(line));
}

}  // namespace kestova
