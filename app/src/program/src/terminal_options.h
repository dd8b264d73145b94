// The few questions a desktop program answers in a terminal: they are answered before the shell starts, so
// they need no display and never touch the data folder.
#pragma once

#include <string>
#include <vector>

namespace kestova {

enum class TerminalOption { None, Version, Help };

// The first "--version" or "--help" among `arguments` (the process's command line, program name first);
// every other argument means nothing here.
TerminalOption find_terminal_option(const std::vector<std::string>& arguments);

// The text printed on standard output for an option other than None.
std::string terminal_answer(TerminalOption option);

}  // namespace kestova
