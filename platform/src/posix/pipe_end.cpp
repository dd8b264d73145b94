/*
 * Moves bytes through a pipe descriptor that has one owner: a move hands it over and leaves -1
 * behind, which turns close into a no-op.
 */
#include <unistd.h>

#include <cerrno>

#include "kestova/platform/process.h"

namespace kestova {

PipeEnd::PipeEnd(PipeEnd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

PipeEnd& PipeEnd::operator=(PipeEnd&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

PipeEnd::~PipeEnd() { close(); }

void PipeEnd::close() {
  if (fd_ >= 0) {
    ::close(fd_);  // the descriptor is released even when close reports an error
    fd_ = -1;
  }
}

Result<std::size_t> PipeEnd::read_some(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    // Zero is a success too: for a read it means the end of the stream.
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return make_error(last_os_error().text);
  }
}

Status PipeEnd::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_error(last_os_error().text);
    }
    // A write may take only part of the bytes; the rest goes round again.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace kestova
