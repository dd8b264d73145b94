// The form in which a chooser's path reaches the page.
#pragma once

#include <string>
#include <string_view>

namespace kestova::shell {

// The path with every run of "/" made one. GTK keeps a leading "//" that was typed (POSIX lets it mean
// something else), but no folder here is named that way, and the page compares and stores the path as text.
// Nothing else changes: "." and ".." stay, and no link is resolved.
std::string collapse_repeated_slashes(std::string_view path);

}  // namespace kestova::shell
