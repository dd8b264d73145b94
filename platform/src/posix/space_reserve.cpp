/*
 * Holds disk space by keeping a file allocated. Claiming creates the file and allocates it piece
 * by piece; destruction or assignment gives the space back by unlinking and closing it. An fd_ of
 * -1 marks an object that holds nothing.
 */
#include "kestova/platform/space_reserve.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace kestova {

namespace {

// Allocated a piece at a time, so that a disk with less room than asked still gives what it has.
constexpr std::uint64_t kPieceBytes = 64 * 1024;

std::uint64_t allocate_up_to(int fd, std::uint64_t bytes) {
  std::uint64_t allocated = 0;
  // Only whole pieces count: 100000 bytes asked gives at most 65536, and less than 65536 gives
  // none.
  while (allocated + kPieceBytes <= bytes) {
    if (::posix_fallocate(fd, static_cast<off_t>(allocated), static_cast<off_t>(kPieceBytes)) != 0) break;
    allocated += kPieceBytes;
  }
  return allocated;
}

}  // namespace

SpaceReserve SpaceReserve::claim(const std::string& path, std::uint64_t bytes) {
  // O_EXCL makes any existing entry a failure, so a reserve never unlinks a file that was there
  // before it.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return SpaceReserve();
  return SpaceReserve(fd, path, allocate_up_to(fd, bytes));
}

SpaceReserve::SpaceReserve(SpaceReserve&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), bytes_(std::exchange(other.bytes_, 0)) {}

SpaceReserve& SpaceReserve::operator=(SpaceReserve&& other) noexcept {
  if (this != &other) {
    give_back();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

SpaceReserve::~SpaceReserve() { give_back(); }

void SpaceReserve::give_back() {
  if (fd_ < 0) return;
  (void)::unlink(path_.c_str());
  ::close(std::exchange(fd_, -1));
  bytes_ = 0;
}

void remove_leftover_reserve(const std::string& path) {
  struct stat info {};
  // lstat looks at a link itself, so links and folders at the path stay.
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  (void)::unlink(path.c_str());
}

}  // namespace kestova
