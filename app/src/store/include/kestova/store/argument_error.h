// The error texts of command arguments, one form for every command and argument, so that the page always
// reads the same shape: "invalid args `ARG` for command `COMMAND`: MESSAGE".
//
// Threading: pure functions.
#pragma once

#include <string>
#include <string_view>

namespace kestova {

// The argument's value could not be read as the command expects; `message` says why.
std::string invalid_argument_error(std::string_view command, std::string_view argument, std::string_view message);

// The message for an argument that is absent (used inside invalid_argument_error).
std::string missing_argument_message(std::string_view command, std::string_view argument);

}  // namespace kestova
