/*
 * Creates a file that must not exist yet and owns its descriptor until it is closed, moved away or
 * destroyed; an fd_ of -1 means nothing is owned. A caller that needs the data on disk runs
 * write_all, sync and close in that order and checks each Status, because the destructor discards
 * a close error.
 */
#include "kestova/platform/exclusive_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace kestova {

ExclusiveFile ExclusiveFile::create(const std::string& path, unsigned mode, OsError& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) {
    error = last_os_error();
    return ExclusiveFile();
  }
  return ExclusiveFile(fd);
}

ExclusiveFile::ExclusiveFile(ExclusiveFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ExclusiveFile& ExclusiveFile::operator=(ExclusiveFile&& other) noexcept {
  if (this != &other) {
    (void)close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

ExclusiveFile::~ExclusiveFile() { (void)close(); }

Status ExclusiveFile::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return make_error(last_os_error().text);
    }
    // A write may take fewer bytes than asked: if 4 of 10 are taken, the next turn sends the other
    // 6.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Status ExclusiveFile::sync() {
  if (::fsync(fd_) != 0) return make_error(last_os_error().text);
  return {};
}

Status ExclusiveFile::close() {
  if (fd_ < 0) return {};
  // The descriptor is released even when close reports an error, so it is never closed twice.
  const int result = ::close(std::exchange(fd_, -1));
  // Linux has already released the descriptor on EINTR, so that counts as closed.
  if (result != 0 && errno != EINTR) return make_error(last_os_error().text);
  return {};
}

}  // namespace kestova
