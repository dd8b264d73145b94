// Disk space set aside in a file of its own, so that a writer that fills the disk can still write its last
// few pages: giving the reserve back frees its blocks at once.
//
// Threading: one thread at a time per object.
#pragma once

#include <cstdint>
#include <string>

namespace kestova {

class SpaceReserve {
 public:
  // Creates `path` (0600; an entry already there, a link included, is left alone and nothing is reserved)
  // and allocates up to `bytes` in it, as much as the disk gives: a nearly full disk gets a smaller reserve.
  static SpaceReserve claim(const std::string& path, std::uint64_t bytes);

  SpaceReserve() = default;
  SpaceReserve(SpaceReserve&& other) noexcept;
  SpaceReserve& operator=(SpaceReserve&& other) noexcept;
  SpaceReserve(const SpaceReserve&) = delete;
  SpaceReserve& operator=(const SpaceReserve&) = delete;
  ~SpaceReserve();

  std::uint64_t bytes() const { return bytes_; }
  // Removes the file and frees its space; nothing once given back.
  void give_back();

 private:
  SpaceReserve(int fd, std::string path, std::uint64_t bytes) : fd_(fd), path_(std::move(path)), bytes_(bytes) {}
  int fd_ = -1;
  std::string path_;
  std::uint64_t bytes_ = 0;
};

// Removes a reserve left behind by a process that ended without giving it back; a missing one is fine. Only
// a regular file is removed.
void remove_leftover_reserve(const std::string& path);

}  // namespace kestova
