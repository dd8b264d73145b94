// A file that this process created new (O_CREAT|O_EXCL, close-on-exec) and writes sequentially: the
// temporary file of an atomic replace. The descriptor is closed by the destructor on every path.
//
// Call order: create, write_all any number of times, sync, close (or destroy).
// Threading: one thread at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kestova/common/result.h"
#include "kestova/platform/os_error.h"

namespace kestova {

class ExclusiveFile {
 public:
  // Creates the file at `path` for writing with `mode` (before the umask). On failure the result is not
  // open and `error` holds why (code EEXIST when the name is taken, so that a caller can try another).
  static ExclusiveFile create(const std::string& path, unsigned mode, OsError& error);

  ExclusiveFile() = default;
  ExclusiveFile(ExclusiveFile&& other) noexcept;
  ExclusiveFile& operator=(ExclusiveFile&& other) noexcept;
  ExclusiveFile(const ExclusiveFile&) = delete;
  ExclusiveFile& operator=(const ExclusiveFile&) = delete;
  ~ExclusiveFile();

  // Writes every byte, retrying short writes and EINTR.
  Status write_all(std::string_view bytes);
  // Forces the file's data to disk (fsync).
  Status sync();
  Status close();
  bool is_open() const { return fd_ >= 0; }

 private:
  explicit ExclusiveFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace kestova
