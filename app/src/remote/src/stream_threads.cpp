#include "kestova/remote/process_runner.h"

namespace kestova {

CaptureResult read_capped(PipeEnd pipe, std::size_t cap) {
  CapturedOutput output;
  char buffer[kReadChunkBytes];
  // Bounded by the stream itself: it ends when every holder of the write end has closed it, which the group
  // kill of the child guarantees at the latest.
  for (;;) {
    auto read = pipe.read_some(buffer, sizeof buffer);
    if (!read) return make_error("Could not read SSH output.");  // the pipe closes with `pipe`
    const std::size_t n = *read;
    if (n == 0) break;
    const std::size_t room = cap > output.bytes.size() ? cap - output.bytes.size() : 0;
    output.bytes.append(buffer, n < room ? n : room);
    if (n > room) output.truncated = true;
  }
  return output;
}

namespace {

// Reads the pipe to its end and sends what it held. An exception on the way, which would end the program
// from this thread, is sent as the read error instead.
void send_capture(PipeEnd pipe, std::size_t cap, std::promise<CaptureResult>& sender) {
  try {
    sender.set_value(read_capped(std::move(pipe), cap));
  } catch (...) {
    try {
      sender.set_value(make_error("Could not read SSH output."));
    } catch (...) {
      // The receiver then finds the promise broken, which it counts as no answer.
    }
  }
}

}  // namespace

void feed_stdin(PipeEnd pipe, std::string input) {
  // A failed write is ignored: the tool then sees a short input and answers for itself.
  try {
    (void)pipe.write_all(input);
  } catch (...) {
    // The same for anything else that stops the feeding.
  }
}

void capture_stdout(PipeEnd pipe, std::promise<CaptureResult> sender) {
  send_capture(std::move(pipe), kToolStdoutCap, sender);
}

void capture_stderr(PipeEnd pipe, std::promise<CaptureResult> sender) {
  send_capture(std::move(pipe), kStderrCap, sender);
}

}  // namespace kestova
