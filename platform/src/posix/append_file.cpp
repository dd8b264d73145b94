#include "kestova/platform/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kestova {
namespace {

// Closes a descriptor when the scope ends.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

LimitedRead read_file_limited(const std::filesystem::path& path, std::size_t limit) {
  LimitedRead result;
  // O_NONBLOCK: a FIFO in the file's place must fail below, not hang the caller in open.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) {
    result.status = errno == ENOENT ? LimitedReadStatus::NotFound : LimitedReadStatus::Failed;
    return result;
  }
  struct stat info {};
  if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return result;
  if (static_cast<std::uint64_t>(info.st_size) > limit) {
    result.status = LimitedReadStatus::TooLarge;
    return result;
  }
  // Room for what fstat saw and one byte more, grown up to one byte past the limit, so that a file that grew
  // since fstat is still caught. A buffer of the whole limit, zeroed for a small file, cost every remote scan's
  // start some 15 ms of page faults.
  std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
  std::size_t used = 0;
  while (true) {  // bounded: a turn that is not interrupted reads a byte or ends, and limit + 1 bytes end it
    if (used == bytes.size()) {
      if (used > limit) break;
      bytes.resize(std::min(limit + 1, 2 * bytes.size()));
    }
    const ssize_t n = ::read(file.get(), bytes.data() + used, bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return result;
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  if (used > limit) {
    result.status = LimitedReadStatus::TooLarge;
    return result;
  }
  bytes.resize(used);
  result.bytes = std::move(bytes);
  result.status = LimitedReadStatus::Read;
  return result;
}

AppendStatus append_file_synced(const std::filesystem::path& path, std::string_view bytes) {
  const int flags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  FileDescriptor file(::open(path.c_str(), flags, 0600));
  if (file.get() < 0) return AppendStatus::WriteFailed;
  struct stat info {};
  if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return AppendStatus::WriteFailed;
  // One write call, so that the line lands in one piece next to appends by other programs.
  ssize_t n;
  do {
    n = ::write(file.get(), bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0 || static_cast<std::size_t>(n) != bytes.size()) return AppendStatus::WriteFailed;
  if (::fsync(file.get()) != 0) return AppendStatus::SyncFailed;
  return AppendStatus::Done;
}

}  // namespace kestova
