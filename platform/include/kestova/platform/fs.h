// File-system metadata, directory listing and canonical paths, in the model the scan engine is written
// against: Windows attribute bits, a name-surrogate reparse tag for symbolic links and FILETIME ticks.
// Nothing here follows a symbolic link or triggers an automount.
//
// Call order: open the scan root with DirectoryListing::open; then read each listed entry's metadata, and
// open each child directory, through the listing that produced its name. No entry path is resolved from
// the root again, so depth is bounded by open descriptors, not by PATH_MAX.
// Threading: a DirectoryListing is used by one thread at a time; the free functions are thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kestova/platform/os_result.h"

namespace kestova {

inline constexpr std::uint32_t kFileAttributeDirectory = 0x10;
inline constexpr std::uint32_t kFileAttributeReparsePoint = 0x400;
inline constexpr std::uint32_t kReparseTagNameSurrogateBit = 0x20000000;
// IO_REPARSE_TAG_SYMLINK: what a symbolic link reports, so that it classifies as a link.
inline constexpr std::uint32_t kReparseTagSymlink = 0xA000000C;

// One entry's metadata, read once (one statx) and shared by the walk and the probe.
struct EntryMetadata {
  std::uint32_t attributes = 0;                 // kFileAttributeDirectory, kFileAttributeReparsePoint
  std::optional<std::uint32_t> reparseTag;      // present for a symbolic link
  std::uint64_t length = 0;                     // bytes
  std::optional<std::uint64_t> allocatedSize;   // 512-byte blocks times 512; absent when not reported
  std::uint64_t linkCount = 0;
  std::uint64_t device = 0;                     // the file system it lives on
  std::uint64_t inode = 0;
  std::optional<std::int64_t> lastWriteTicks;   // 100 ns since 1601-01-01 UTC; absent if it would overflow
};

// A POSIX modification time as FILETIME ticks; absent when the tick count would overflow.
std::optional<std::int64_t> filetime_ticks_from_unix_time(std::int64_t seconds, std::uint32_t nanoseconds);

// Metadata of `path` itself (a link is not followed).
OsResult<EntryMetadata> read_entry_metadata(const std::string& path);

// The absolute path with every link, "." and ".." resolved.
OsResult<std::string> canonical_path(const std::string& path);

// An open directory and its listing. Names come in the file system's order, "." and ".." skipped.
class DirectoryListing {
 public:
  // Opens the directory at `path`; a link in the last component is refused, not followed.
  static OsResult<DirectoryListing> open(const std::string& path);

  DirectoryListing(DirectoryListing&&) noexcept;
  DirectoryListing& operator=(DirectoryListing&&) noexcept;
  ~DirectoryListing();

  // The next name: a view valid until the next call, or nullopt at the end. A failure is reported once;
  // every later call then reports the end.
  OsResult<std::optional<std::string_view>> next_name();

  // Metadata of the entry `name` in this directory (a link is not followed).
  OsResult<EntryMetadata> entry_metadata(const std::string& name) const;

  // Metadata of the open directory itself. Opening an automount point mounts its file system, so this is
  // where the device of what is listed comes from, not a read made before the opening.
  OsResult<EntryMetadata> metadata() const;

  // Opens the child directory `name` of this directory; a link is refused, not followed.
  OsResult<DirectoryListing> open_child(const std::string& name) const;

 private:
  struct Stream;
  explicit DirectoryListing(std::unique_ptr<Stream> stream);
  // Takes ownership of `fd` whatever happens.
  static OsResult<DirectoryListing> from_descriptor(int fd);

  std::unique_ptr<Stream> stream_;
};

}  // namespace kestova
