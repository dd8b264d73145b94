// Environment variables, read as the operating system gives them (bytes, no conversion).
//
// Threading: safe to call from any thread as long as nothing in the process changes the environment at the
// same time (the program never does after start-up).
#pragma once

#include <optional>
#include <string>

namespace kestova {

// The variable's value, or nothing when it is not set. An empty value counts as set.
std::optional<std::string> environment_variable(const char* name);

}  // namespace kestova
