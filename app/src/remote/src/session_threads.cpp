#include "session_threads.h"

#include <utility>

namespace kestova {

namespace {

constexpr std::string_view kReadFailed = "Could not read SSH scan data";
constexpr std::size_t kBatchLines = 256;
constexpr std::size_t kBatchBytes = 65536;

// Gathers checked lines and sends them as batches; answers false once the receiver has gone.
class BatchingSender {
 public:
  explicit BatchingSender(EventLineChannel::Sender& sender) : sender_(sender) { batch_.reserve(kBatchLines); }

  bool add(CheckedEntry entry, std::size_t line_bytes) {
    batch_.push_back(std::move(entry));
    bytes_ += line_bytes;
    if (batch_.size() < kBatchLines && bytes_ < kBatchBytes) return true;
    return flush();
  }

  bool flush() {
    if (batch_.empty()) return true;
    CheckedBatch full;
    full.reserve(kBatchLines);
    full.swap(batch_);
    bytes_ = 0;
    return sender_.send(std::move(full));
  }

 private:
  EventLineChannel::Sender& sender_;
  CheckedBatch batch_;
  std::size_t bytes_ = 0;
};

bool holds_whole_line(const BufferedReader& reader) {
  return reader.buffered().find('\n') != std::string_view::npos;
}

void forward_batches(BufferedReader& reader, BatchingSender& batching) {
  // Ends with the stream: ssh closes it when it exits, and the session kills ssh when it stops listening.
  while (true) {
    auto line = read_event_line(reader);
    if (!line) {
      (void)batching.add(std::move(line).take_error(), 0);
      (void)batching.flush();
      return;
    }
    if (!*line) {
      (void)batching.flush();
      return;
    }
    const std::size_t bytes = (*line)->size();
    if (!batching.add(check_event_line(**line), bytes)) return;
    if (!holds_whole_line(reader) && !batching.flush()) return;
  }
}

}  // namespace

void feed_stdin_line(PipeEnd pipe, std::string bytes) {
  try {
    if (pipe.write_all(bytes)) (void)pipe.write_all("\n");
  } catch (...) {
    // Write failures are ignored, and so is anything else that stops the feeding: ssh then sees a short input.
  }
  pipe.close();
}

void forward_lines_from(BufferedReader::ReadBytes read, EventLineChannel::Sender& sender) {
  try {
    BufferedReader reader(std::move(read));
    BatchingSender batching(sender);
    try {
      forward_batches(reader, batching);
      return;
    } catch (...) {
      // The lines checked before the failure go first, as they would before a failed read.
      (void)batching.flush();
      throw;
    }
  } catch (...) {
    // An exception here would end the program: the session hears of it as a failed read instead.
    try {
      CheckedBatch failed;
      failed.emplace_back(make_error(std::string(kReadFailed)));
      (void)sender.send(std::move(failed));
    } catch (...) {
      // Not even that could be sent: the closing stream then ends the session.
    }
  }
}

void forward_event_lines(PipeEnd pipe, EventLineChannel::Sender sender) {
  forward_lines_from([&pipe](char* data, std::size_t size) { return pipe.read_some(data, size); }, sender);
}

}  // namespace kestova
