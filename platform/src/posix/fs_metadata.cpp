// Entry metadata through statx, converted to the attribute model of kestova/platform/fs.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "fs_statx.h"
#include "kestova/platform/fs.h"

namespace kestova {
namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kUnixEpochTicks = 116'444'736'000'000'000;  // 1970-01-01 in FILETIME ticks

std::uint32_t attributes_for_mode(std::uint16_t mode) {
  if (S_ISDIR(mode)) return kFileAttributeDirectory;
  if (S_ISLNK(mode)) return kFileAttributeReparsePoint;
  return 0;
}

EntryMetadata metadata_from_statx(const struct statx& st) {
  EntryMetadata metadata;
  metadata.attributes = attributes_for_mode(st.stx_mode);
  if (S_ISLNK(st.stx_mode)) metadata.reparseTag = kReparseTagSymlink;
  metadata.length = st.stx_size;
  // Blocks are counted in 512-byte units whatever the block size, and already leave out sparse holes.
  if (st.stx_mask & STATX_BLOCKS) metadata.allocatedSize = st.stx_blocks * 512;
  metadata.linkCount = st.stx_nlink;
  metadata.device = makedev(st.stx_dev_major, st.stx_dev_minor);
  metadata.inode = st.stx_ino;
  if (st.stx_mask & STATX_MTIME) {
    metadata.lastWriteTicks = filetime_ticks_from_unix_time(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec);
  }
  return metadata;
}

}  // namespace

// A time that does not fit a signed 64-bit tick count is absent rather than wrapped.
std::optional<std::int64_t> filetime_ticks_from_unix_time(std::int64_t seconds, std::uint32_t nanoseconds) {
  std::int64_t ticks = 0;
  if (__builtin_mul_overflow(seconds, kTicksPerSecond, &ticks)) return std::nullopt;
  if (__builtin_add_overflow(ticks, static_cast<std::int64_t>(nanoseconds / 100), &ticks)) return std::nullopt;
  if (__builtin_add_overflow(ticks, kUnixEpochTicks, &ticks)) return std::nullopt;
  return ticks;
}

OsResult<EntryMetadata> metadata_at(int directory_fd, const char* name) {
  struct statx st {};
  // AT_NO_AUTOMOUNT: reading metadata must not mount anything, as the probe must not recall data.
  if (statx(directory_fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS, &st) != 0) {
    return last_os_error();
  }
  return metadata_from_statx(st);
}

OsResult<EntryMetadata> metadata_of_descriptor(int fd) {
  struct statx st {};
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &st) != 0) return last_os_error();
  return metadata_from_statx(st);
}

OsResult<EntryMetadata> read_entry_metadata(const std::string& path) {
  if (holds_nul(path)) return os_error(EINVAL);
  return metadata_at(AT_FDCWD, path.c_str());
}

}  // namespace kestova
