#include "session_threads.h"

#include <utility>

namespace kestova {

namespace {

constexpr std::string_view kReadFailed = "Could not read SSH scan data";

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
    // Ends with the stream: ssh closes it when it exits, and the session kills ssh when it stops listening.
    while (true) {
      auto line = read_event_line(reader);
      if (!line) {
        (void)sender.send(std::move(line).take_error());
        return;
      }
      if (!*line) return;
      if (!sender.send(check_event_line(**line))) return;
    }
  } catch (...) {
    // An exception here would end the program: the session hears of it as a failed read instead.
    try {
      (void)sender.send(make_error(std::string(kReadFailed)));
    } catch (...) {
      // Not even that could be sent: the closing stream then ends the session.
    }
  }
}

void forward_event_lines(PipeEnd pipe, EventLineChannel::Sender sender) {
  forward_lines_from([&pipe](char* data, std::size_t size) { return pipe.read_some(data, size); }, sender);
}

}  // namespace kestova
