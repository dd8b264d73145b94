// An advisory whole-file lock (flock) that says "a live process is using this": the kernel drops it when
// the holder's process ends in any way, a kill -9 included, so a lock that can be taken proves its last
// holder is gone. The descriptor is close-on-exec, so no child process keeps the lock after its parent.
//
// Threading: one thread at a time per object; the lock is per open file, not per thread.
#pragma once

#include <string>

#include "kestova/common/result.h"

namespace kestova {

class FileLock {
 public:
  enum class Attempt { taken, held_elsewhere, no_file };

  // Opens `path` (created 0600 when `create` is set and it is missing; a symbolic link is refused) and
  // takes the lock without waiting for a live holder. A holder whose process has ended but is still letting
  // go (its main thread gone, another still exiting) is waited for, at most 10 s. `no_file` only when
  // `create` is unset and nothing is at `path`.
  static Result<FileLock> try_lock(const std::string& path, bool create);

  FileLock() = default;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  Attempt attempt() const { return attempt_; }
  bool taken() const { return attempt_ == Attempt::taken; }
  // Removes the file while the lock is still held, then drops the lock.
  void remove_and_release();

 private:
  FileLock(int fd, Attempt attempt, std::string path) : fd_(fd), attempt_(attempt), path_(std::move(path)) {}
  int fd_ = -1;
  Attempt attempt_ = Attempt::no_file;
  std::string path_;
};

}  // namespace kestova
