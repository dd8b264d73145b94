/*
 * Both checks are exact, case-sensitive comparisons, so an unknown window or command is refused by
 * default.
 */
#include "kestova/config/permissions.h"

#include "kestova/config/window_config.h"

namespace kestova {

bool plugin_command_allowed(std::string_view window_label, std::string_view command) {
  if (window_label != kMainWindow.label) return false;
  return command == kOpenDialogCommand || command == kSaveDialogCommand;
}

}  // namespace kestova
