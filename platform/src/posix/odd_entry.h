// What stands at a path where only a regular lock file belongs, and its removal when it is anything else.
#pragma once

#include <string>

namespace kestova::odd_entry {

enum class Cleared { regular, removed, missing, stuck, unknown };

// Removes the entry at `path` unless it is a regular file: one there may be another process's live lock,
// put back a moment ago, and is left to be contended for. Never follows a link; a folder goes only when
// empty (`stuck` otherwise, as for any other entry that cannot be removed). `unknown` when the entry cannot
// even be looked at.
Cleared remove_unless_regular(const std::string& path);

}  // namespace kestova::odd_entry
