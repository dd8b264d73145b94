// Shared inside the POSIX file-system layer: the one metadata read, relative to a directory descriptor.
#pragma once

#include <cerrno>
#include <string>

#include "kestova/platform/fs.h"

namespace kestova {

// A C string ends at its first NUL: a path holding one would silently name a shorter path, so it is
// refused with EINVAL instead.
inline bool holds_nul(const std::string& path) { return path.find('\0') != std::string::npos; }

OsResult<EntryMetadata> metadata_at(int directory_fd, const char* name);

// Metadata of what the open descriptor `fd` refers to.
OsResult<EntryMetadata> metadata_of_descriptor(int fd);

}  // namespace kestova
