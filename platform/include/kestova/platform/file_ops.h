// Path operations on files and folders; each fails with the operating-system error text.
//
// Threading: any thread.
#pragma once

#include <string>

#include "kestova/common/result.h"

namespace kestova {

// Creates `path` and any missing parent folders, each new one with `mode` (before the umask). An existing
// folder is fine; an existing file at any step fails.
Status make_directories(const std::string& path, unsigned mode);

// Moves `from` onto `to` in one step, replacing a file at `to` (rename(2)).
Status rename_replacing(const std::string& from, const std::string& to);

// Deletes the file at `path`.
Status remove_file(const std::string& path);

// Whether anything is at `path` (a link itself, not what it names). An entry that cannot be looked at
// counts as present.
bool path_exists(const std::string& path);

}  // namespace kestova
