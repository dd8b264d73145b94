#include "kestova/platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "kestova/platform/os_error.h"

namespace kestova {

Result<FileLock> FileLock::try_lock(const std::string& path, bool create) {
  const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (create ? O_CREAT : 0);
  const int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) {
    if (errno == ENOENT && !create) return FileLock(-1, Attempt::no_file, path);
    return make_error("The lock file " + path + " cannot be opened: " + last_os_error().text);
  }
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) return FileLock(fd, Attempt::taken, path);
  const OsError failure = last_os_error();
  ::close(fd);
  if (failure.code == EWOULDBLOCK) return FileLock(-1, Attempt::held_elsewhere, path);
  return make_error("The lock file " + path + " cannot be locked: " + failure.text);
}

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), attempt_(other.attempt_), path_(std::move(other.path_)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    attempt_ = other.attempt_;
    path_ = std::move(other.path_);
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

void FileLock::remove_and_release() {
  if (fd_ < 0) return;
  (void)::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
}

}  // namespace kestova
