// The one line that every failure which ends the process leaves on standard error.
#pragma once

#include <string_view>

namespace kestova::shell {

void write_failure_line(std::string_view message);

}  // namespace kestova::shell
