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

void feed_stdin(PipeEnd pipe, std::string input) {
  // A failed write is ignored: the tool then sees a short input and answers for itself.
  (void)pipe.write_all(input);
}

void capture_stdout(PipeEnd pipe, std::promise<CaptureResult> sender) {
  sender.set_value(read_capped(std::move(pipe), kToolStdoutCap));
}

void capture_stderr(PipeEnd pipe, std::promise<CaptureResult> sender) {
  sender.set_value(read_capped(std::move(pipe), kStderrCap));
}

}  // namespace kestova
