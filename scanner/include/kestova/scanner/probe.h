// The per-entry facts the walk needs beyond kind and length: allocated size, hard-link identity and
// reparse tag (probe_entry_metadata), the issue kind of an error, and the `modified` text of a node.
//
// All three work from the one metadata read the walk already made, so no entry is read twice.
// Threading: pure functions, safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kestova/platform/fs.h"
#include "kestova/platform/os_error.h"

namespace kestova {

// The hard-link key of a file: equal identities are one file.
struct FileIdentity {
  std::uint64_t volumeSerial = 0;
  unsigned __int128 fileId = 0;

  bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& identity) const {
    const auto low = static_cast<std::uint64_t>(identity.fileId);
    const auto high = static_cast<std::uint64_t>(identity.fileId >> 64);
    return std::hash<std::uint64_t>()(low ^ (high * 0x9E3779B97F4A7C15ull) ^ (identity.volumeSerial << 1));
  }
};

struct EntryProbe {
  std::optional<FileIdentity> identity;       // only for a file with more than one hard link
  std::optional<std::uint64_t> allocatedSize;
  std::optional<std::string> warning;         // what could not be read, for the user
  std::optional<std::uint32_t> reparseTag;

  bool operator==(const EntryProbe&) const = default;
};

// Never fails: an unreadable fact is left absent and explained in `warning`. A plain directory gets an
// empty probe.
EntryProbe probe_entry_metadata(const EntryMetadata& metadata);

// "disappeared", "permissionDenied" or "ioError".
std::string issue_kind_for_error(const OsError& error);

// The last-write time as YYYY-MM-DDTHH:MM:SSZ (UTC, fraction dropped); absent before 1970 or unknown.
std::optional<std::string> format_modified_time(const EntryMetadata& metadata);

}  // namespace kestova
