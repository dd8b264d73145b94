#include "kestova/platform/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "kestova/platform/os_error.h"
#include "odd_entry.h"

namespace kestova {

namespace {

// The whole file, exclusively. A lock of an open file description: it belongs to the open file, not to a
// process, so two opens in one process contend like two processes, and the kernel drops it when the last
// descriptor of that open file closes, at a process's end included.
struct flock whole_file(short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  return range;
}

int lock_now(int fd) {
  struct flock range = whole_file(F_WRLCK);
  int locked;
  do {
    locked = ::fcntl(fd, F_OFD_SETLK, &range);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0 && errno == EACCES) errno = EWOULDBLOCK;
  return locked;
}

// This process's pid namespace, as the kernel names it: a holder's id means something here only when it
// was written in the same one.
std::string pid_namespace() {
  char name[64] = {};
  const ssize_t got = ::readlink("/proc/self/ns/pid", name, sizeof name - 1);
  return got > 0 ? std::string(name, static_cast<std::size_t>(got)) : std::string();
}

// The holder's note in its lock file: "<pid> <pid namespace> <device> <inode>", its own file named by the
// numbers the kernel gives it. Written once the lock is taken. The wait for a holder that is still exiting
// reads the process id, and a missing or stale note makes that wait no longer than its bound. A look reads
// the file's numbers: a free lock proves its holder gone only on the very file that holder noted, never on
// one put in its place, whose lock nobody ever held.
void write_holder_note(int fd) {
  struct stat own {};
  if (::fstat(fd, &own) != 0) return;
  char note[192];
  const int length = std::snprintf(note, sizeof note, "%ld %s %llu %llu\n", static_cast<long>(::getpid()),
                                   pid_namespace().c_str(), static_cast<unsigned long long>(own.st_dev),
                                   static_cast<unsigned long long>(own.st_ino));
  if (length <= 0 || length >= static_cast<int>(sizeof note) || ::ftruncate(fd, 0) != 0) return;
  (void)::pwrite(fd, note, static_cast<std::size_t>(length), 0);
}

struct HolderNote {
  long pid = 0;
  std::string pid_namespace;
  unsigned long long device = 0;
  unsigned long long inode = 0;
};

std::optional<HolderNote> read_holder_note(int fd) {
  char text[192] = {};
  const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
  if (got <= 0) return std::nullopt;
  HolderNote note;
  char space[100] = {};
  if (std::sscanf(text, "%ld %99s %llu %llu", &note.pid, space, &note.device, &note.inode) != 4 || note.pid <= 0) {
    return std::nullopt;
  }
  note.pid_namespace = space;
  return note;
}

constexpr long kUnknownHolder = -1;

// The holder's process id from its note, when it was written in this process's pid namespace.
long noted_holder(int fd) {
  const std::optional<HolderNote> note = read_holder_note(fd);
  return note && note->pid_namespace == pid_namespace() ? note->pid : kUnknownHolder;
}

// Whether the open file is the one its note names: a lock file its holder made and noted.
bool is_noted_file(int fd, const struct stat& opened) {
  const std::optional<HolderNote> note = read_holder_note(fd);
  return note && note->device == static_cast<unsigned long long>(opened.st_dev) &&
         note->inode == static_cast<unsigned long long>(opened.st_ino);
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
// a live holder, or one that cannot be told, is answered at once.
int lock_unless_held_by_a_live_process(int fd) {
  for (int wait = 0; wait < 1000; ++wait) {
    if (lock_now(fd) == 0) return 0;
    if (errno != EWOULDBLOCK) return -1;
    const long holder = noted_holder(fd);
    if (holder == kUnknownHolder || !process_ending(holder)) break;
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
  if (lock_unless_held_by_a_live_process(fd) == 0) {
    write_holder_note(fd);
    return FileLock(fd, Attempt::taken, path);
  }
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

namespace {

// Asks the kernel whether the lock could be taken, without taking it: one answer, consistent whatever
// other locks come and go meanwhile, and never seen by another look or a holder.
FileLock::Holding query_lock(int fd) {
  struct flock range = whole_file(F_WRLCK);
  if (::fcntl(fd, F_OFD_GETLK, &range) != 0) return FileLock::Holding::unknown;
  return range.l_type == F_UNLCK ? FileLock::Holding::none : FileLock::Holding::live;
}

}  // namespace

FileLock::Holding FileLock::holding(const std::string& path) {
  // Only a regular file is opened: opening a device may act on it.
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return Holding::unknown;
  // Opened for reading only, and never locked: only a taken lock can be seen by others.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Holding::unknown;
  struct stat opened {};
  Holding answer = Holding::unknown;
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
    answer = query_lock(fd);
    if (answer == Holding::none && !is_noted_file(fd, opened)) answer = Holding::unknown;
  }
  ::close(fd);
  return answer;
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
