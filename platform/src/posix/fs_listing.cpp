// Directory listing over an open directory descriptor; children are opened and read relative to it.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "fs_statx.h"
#include "kestova/platform/fs.h"

namespace kestova {

// Owns the directory stream and, through it, the descriptor: closedir releases both. Once `ended`
// is set, by the last entry or by an error, readdir is not called again.
struct DirectoryListing::Stream {
  DIR* dir = nullptr;
  bool ended = false;

  ~Stream() {
    if (dir != nullptr) closedir(dir);
  }
};

namespace {

// O_NOFOLLOW: a link put in place of a directory since its metadata was read is refused, not followed.
constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Each character is tested only after the one before it matched, so the check stops at the
// terminator; "..a" is kept as a real name.
bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

DirectoryListing::DirectoryListing(std::unique_ptr<Stream> stream) : stream_(std::move(stream)) {}
DirectoryListing::DirectoryListing(DirectoryListing&&) noexcept = default;
DirectoryListing& DirectoryListing::operator=(DirectoryListing&&) noexcept = default;
DirectoryListing::~DirectoryListing() = default;

OsResult<DirectoryListing> DirectoryListing::open(const std::string& path) {
  if (holds_nul(path)) return os_error(EINVAL);
  const int fd = ::open(path.c_str(), kOpenFlags);
  if (fd < 0) return last_os_error();
  return from_descriptor(fd);
}

OsResult<DirectoryListing> DirectoryListing::open_child(const std::string& name) const {
  if (holds_nul(name)) return os_error(EINVAL);
  // Resolved from the open directory, so renaming a parent meanwhile does not lead a relative name
  // elsewhere.
  const int fd = ::openat(dirfd(stream_->dir), name.c_str(), kOpenFlags);
  if (fd < 0) return last_os_error();
  return from_descriptor(fd);
}

// Takes ownership of `fd`: the stream closes it later, or it is closed here when fdopendir fails.
OsResult<DirectoryListing> DirectoryListing::from_descriptor(int fd) {
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    // Read before close, which may overwrite errno.
    const OsError error = last_os_error();
    close(fd);
    return error;
  }
  auto stream = std::make_unique<Stream>();
  stream->dir = dir;
  return DirectoryListing(std::move(stream));
}

// The returned view points into readdir's entry: copy the name before the next call or before the
// listing goes away. An empty optional means the end; an error is reported once, and later calls
// give the empty optional.
OsResult<std::optional<std::string_view>> DirectoryListing::next_name() {
  while (!stream_->ended) {
    // readdir returns null both at the end and on failure; only an errno cleared beforehand tells
    // them apart.
    errno = 0;
    const dirent* entry = readdir(stream_->dir);
    if (entry == nullptr) {
      stream_->ended = true;
      if (errno != 0) return last_os_error();
      break;
    }
    if (!is_dot_or_dot_dot(entry->d_name)) return std::optional<std::string_view>(entry->d_name);
  }
  return std::optional<std::string_view>();
}

OsResult<EntryMetadata> DirectoryListing::entry_metadata(const std::string& name) const {
  if (holds_nul(name)) return os_error(EINVAL);
  return metadata_at(dirfd(stream_->dir), name.c_str());
}

OsResult<EntryMetadata> DirectoryListing::metadata() const { return metadata_of_descriptor(dirfd(stream_->dir)); }

}  // namespace kestova
