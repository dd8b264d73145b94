#include "kestova/platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "kestova/platform/os_error.h"
#include "odd_entry.h"

namespace kestova {

namespace {

int lock_now(int fd) {
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  return locked;
}

constexpr long kNoHolder = -1;    // no flock on the file is listed
constexpr long kCannotTell = -2;  // the list of locks cannot be read

// The process that holds the flock on the file `info` describes, from /proc/locks, read without touching
// the lock: 0 when its holder lives where this process cannot see its id. The list is read up to a bounded
// number of lines.
long flock_holder(const struct stat& info) {
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  std::FILE* locks = std::fopen("/proc/locks", "re");
  if (locks == nullptr) return kCannotTell;
  long holder = kNoHolder;
  char line[256];
  for (int read = 0; read < 100000 && holder == kNoHolder && std::fgets(line, sizeof line, locks) != nullptr;
       ++read) {
    char kind[16], mode[16], access[16], file[64];
    long pid = 0;
    if (std::sscanf(line, "%*s %15s %15s %15s %ld %63s", kind, mode, access, &pid, file) != 5) continue;
    if (std::strcmp(kind, "FLOCK") == 0 && std::strcmp(file, wanted) == 0) holder = pid;
  }
  std::fclose(locks);
  return holder;
}

long flock_holder(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 ? flock_holder(info) : kCannotTell;
}

// Whether the process `pid` has ended but not yet let go of everything: its main thread is a zombie while
// another thread is still on its way out (one in the middle of a disk write, say), or it is gone already.
bool process_ending(long pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
  std::FILE* stat_file = std::fopen(path, "re");
  if (stat_file == nullptr) return true;
  char text[512] = {};
  const std::size_t got = std::fread(text, 1, sizeof text - 1, stat_file);
  std::fclose(stat_file);
  const char* name_end = std::strrchr(text, ')');
  return got == 0 || name_end == nullptr || name_end[1] == '\0' || name_end[2] == 'Z' || name_end[2] == 'X';
}

// A lock whose holder is still ending its process is taken once the kernel lets it go (at most 10 s);
// a live holder is answered at once.
int lock_unless_held_by_a_live_process(int fd) {
  for (int wait = 0; wait < 1000; ++wait) {
    if (lock_now(fd) == 0) return 0;
    if (errno != EWOULDBLOCK) return -1;
    const long holder = flock_holder(fd);
    if (holder < 0) {  // let go since the try above, or not listed at all: one more try, then a live holder
      if (lock_now(fd) == 0) return 0;
      break;
    }
    if (holder == 0 || !process_ending(holder)) break;
    ::usleep(10000);
  }
  errno = EWOULDBLOCK;
  return -1;
}

}  // namespace

Result<FileLock> FileLock::try_lock(const std::string& path, bool create) {
  const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (create ? O_CREAT : 0);
  const int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) {
    if (errno == ENOENT && !create) return FileLock(-1, Attempt::no_file, path);
    return make_error("The lock file " + path + " cannot be opened: " + last_os_error().text);
  }
  if (lock_unless_held_by_a_live_process(fd) == 0) return FileLock(fd, Attempt::taken, path);
  const OsError failure = last_os_error();
  ::close(fd);
  if (failure.code == EWOULDBLOCK) return FileLock(-1, Attempt::held_elsewhere, path);
  return make_error("The lock file " + path + " cannot be locked: " + failure.text);
}

// An entry that no live scan can hold is cleared away; a regular file, even one that appeared since the
// first look, is only ever contended for.
Result<FileLock> FileLock::try_lock_replacing_odd(const std::string& path) {
  switch (odd_entry::remove_unless_regular(path)) {
    case odd_entry::Cleared::regular:
    case odd_entry::Cleared::missing:
    case odd_entry::Cleared::unknown:
      return try_lock(path, false);
    case odd_entry::Cleared::removed:
      return try_lock(path, true);
    case odd_entry::Cleared::stuck:
      break;
  }
  return FileLock(-1, Attempt::no_file, path);
}

// Read from the list of locks, never by taking the lock: a look that took it, even for a moment, would be
// seen by another look at the same time as a live holder.
FileLock::Holding FileLock::holding(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? Holding::none : Holding::unknown;
  if (!S_ISREG(info.st_mode)) return Holding::none;
  const long holder = flock_holder(info);
  if (holder == kCannotTell) return Holding::unknown;
  return holder == 0 || (holder > 0 && !process_ending(holder)) ? Holding::live : Holding::none;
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
