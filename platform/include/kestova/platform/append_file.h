// Small whole-file reads and durable appends, for the program's own trusted-host file: read it in one
// piece, and add to it with one write that is flushed to disk before the call returns. Nothing here ever
// rewrites or truncates a file, and a symbolic link in the file's place is never followed.
// Threading: safe from any thread; callers serialise writers to one file themselves.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace kestova {

enum class LimitedReadStatus { Read, NotFound, TooLarge, Failed };

struct LimitedRead {
  LimitedReadStatus status = LimitedReadStatus::Failed;
  std::string bytes;  // the whole file when status is Read
};

// Reads a whole regular file of at most `limit` bytes. A file that grows past the limit while it is
// read is also TooLarge.
LimitedRead read_file_limited(const std::filesystem::path& path, std::size_t limit);

enum class AppendStatus { Done, WriteFailed, SyncFailed };

// Opens `path` for appending (creating it with mode 0600 if missing), writes `bytes` with one write,
// flushes it to disk and closes it. WriteFailed covers a failed open or write.
AppendStatus append_file_synced(const std::filesystem::path& path, std::string_view bytes);

}  // namespace kestova
