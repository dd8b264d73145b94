// The program's start: `run` registers its pieces with the desktop shell in a fixed order, builds the
// application context on a thread with an 8 MiB stack, and runs the shell with it. `focus_main_window` is
// the single-instance callback: a later start brings the running copy's window to the front.
//
// Threading: the main thread. Every failure of `run` ends the process with exit code 101.
#pragma once

#include <string>
#include <vector>

#include "kestova/shell.h"

namespace kestova {

inline constexpr std::size_t kContextThreadStackBytes = 8 * 1024 * 1024;
inline constexpr std::string_view kAutomationSwitch = "--automation";

// `arguments` is the process's command line. "--version" and "--help" print their answer and return at
// once, without a display (1 when the answer could not be written, else 0); otherwise only
// kAutomationSwitch means anything to the program, and the return after the window has closed is 0.
int run(std::vector<std::string> arguments);

// Un-minimises, shows and focuses the window `main`; each request is made even if one before failed.
// The handed-over arguments and working directory are not used.
void focus_main_window(shell::AppHandle& app, const std::vector<std::string>& arguments,
                       const std::string& working_dir);

}  // namespace kestova
