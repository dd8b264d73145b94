/*
 * Recognises the two terminal options and composes their answers as plain strings, leaving the
 * printing to the caller. Names, version and folder come from the identity constants, so the texts
 * follow a change there.
 */
#include "terminal_options.h"

#include "kestova/config/identity.h"

namespace kestova {
namespace {

std::string version_text() { return std::string(kProductName) + " " + std::string(kVersion) + "\n"; }

std::string usage_text() {
  const std::string program(kPackageName);
  const std::string identifier(kApplicationId);
  return "Usage: " + program + " [--version | --help]\n"
         "\n"
         "Opens the " + std::string(kProductName) + " window to see where your storage goes; a start while it\n"
         "runs brings that window to the front.\n"
         "\n"
         "  --version  print the version and exit\n"
         "  --help     print this text and exit\n"
         "\n"
         "Scans are kept in $XDG_DATA_HOME/" + identifier + " (~/.local/share/" + identifier + "),\n"
         "or in the folder that KESTOVA_DATA_DIR names.\n";
}

}  // namespace

// Starts at 1 to skip the program name. The first match wins: "--help --version" gives Help, and
// arguments before it are passed over.
TerminalOption find_terminal_option(const std::vector<std::string>& arguments) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--version") return TerminalOption::Version;
    if (arguments[i] == "--help") return TerminalOption::Help;
  }
  return TerminalOption::None;
}

std::string terminal_answer(TerminalOption option) {
  switch (option) {
    case TerminalOption::Version:
      return version_text();
    case TerminalOption::Help:
      return usage_text();
    // Gives the empty text below. With each value listed and no default, a compiler can warn when
    // a new option is left out.
    case TerminalOption::None:
      break;
  }
  return {};
}

}  // namespace kestova
