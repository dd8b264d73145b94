#include "session_threads.h"

#include "kestova/remote/event_line_reader.h"

namespace kestova {

void feed_stdin_line(PipeEnd pipe, std::string bytes) {
  if (pipe.write_all(bytes)) (void)pipe.write_all("\n");
  pipe.close();
}

void forward_event_lines(PipeEnd pipe, EventLineChannel::Sender sender) {
  BufferedReader reader([&pipe](char* data, std::size_t size) { return pipe.read_some(data, size); });
  // Ends with the stream: ssh closes it when it exits, and the session kills ssh when it stops listening.
  while (true) {
    auto line = read_event_line(reader);
    if (!line) {
      (void)sender.send(std::move(line).take_error());
      return;
    }
    if (!*line) return;
    if (!sender.send(std::move(**line))) return;
  }
}

}  // namespace kestova
