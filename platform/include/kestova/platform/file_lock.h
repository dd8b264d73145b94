// An advisory whole-file lock that says "a live process is using this": a lock of an open file description,
// which the kernel drops when the holder's process ends in any way, a kill -9 included, so a lock that can
// be taken proves its last holder is gone. Two opens contend even within one process. The descriptor is
// close-on-exec, so no child process keeps the lock after its parent. The holder notes its process id in
// the file, for the short wait on a holder that is still exiting, and the file's own device and inode, so
// that a look can tell the holder's file from one put in its place.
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
  // Like try_lock without `create`, at a path where only a regular lock file belongs: anything else there (a
  // folder, a link, a socket, a FIFO) cannot be a live holder's lock, so it is removed (never followed; a
  // folder only when empty) and a regular lock file is put in its place and taken. A regular file is never
  // removed, only contended for. An entry that cannot be removed answers `no_file`: no live process can
  // hold it either, nor put a lock file in its place.
  static Result<FileLock> try_lock_replacing_odd(const std::string& path);
  // Who holds the lock at `path`: a live process (this one included), none, or it cannot be told. The
  // kernel is asked whether the lock could be taken, without taking it, so that looks at the same time
  // never see each other and a holder is never missed, whatever other locks do meanwhile. A holder whose
  // process is still exiting counts as live until it has let go. `none` is a proof that the last holder is
  // gone: the lock is free on the very file that holder took and noted. Anything else at `path` proves
  // nothing and answers `unknown`: no entry, an entry that is not a regular file, one that cannot be read,
  // or a file that is not the noted one (a live holder keeps its lock on its own file, even once that file
  // is removed or replaced).
  enum class Holding { none, live, unknown };
  static Holding holding(const std::string& path);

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
