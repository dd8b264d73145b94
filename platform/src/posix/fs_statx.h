// Shared inside the POSIX file-system layer: the one metadata read, relative to a directory descriptor.
#pragma once

#include "kestova/platform/fs.h"

namespace kestova {

OsResult<EntryMetadata> metadata_at(int directory_fd, const char* name);

}  // namespace kestova
