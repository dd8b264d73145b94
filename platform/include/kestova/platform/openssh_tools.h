// Where this platform's OpenSSH client programs live, and what to tell the user when they are missing.
// The paths are fixed: the tools are never looked up on PATH, so nothing in the environment can swap them.
// Threading: pure functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace kestova {

// The full path of one OpenSSH tool, given its bare name ("ssh", "ssh-keyscan" or "ssh-keygen").
std::string openssh_tool_path(std::string_view tool);

// The message for a tool that cannot be started.
std::string_view openssh_missing_text();

}  // namespace kestova
