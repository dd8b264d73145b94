// Pure text rules for scan roots: absolute paths and final components, under
// POSIX rules (local and share roots on this system) and under Windows rules (the final component of
// an "ssh" root, whose remote may run either system; also kept for a Windows build).
//
// Threading: pure functions, callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestova {

// Starts with "/".
bool posix_is_absolute(std::string_view path);

// The last normal component ("." skipped, ".." none), or nothing when there is none.
std::optional<std::string> posix_final_component(std::string_view path);

// A drive letter, a colon and a separator; or a UNC, verbatim ("\\?\") or device ("\\.\") prefix.
bool windows_is_absolute(std::string_view path);

// The last normal component, both separators counting (only "\" inside a verbatim path); a drive,
// UNC, verbatim or device prefix is no component.
std::optional<std::string> windows_final_component(std::string_view path);

// `rootName` of a new scan: the final component of `root` after its trailing separators are removed,
// when there is one, it is valid UTF-8 and not empty; otherwise `root` as received.
std::string posix_root_name(std::string_view root);
std::string windows_root_name(std::string_view root);

}  // namespace kestova
