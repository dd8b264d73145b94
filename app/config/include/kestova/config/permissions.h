// What the page in the window `main` may call besides the program's own commands: of the shell's plug-in
// commands, only the open and save dialogs. The shell's own built-in commands do not exist here, so the set
// holds nothing else.
#pragma once

#include <string_view>

namespace kestova {

inline constexpr std::string_view kPluginPrefix = "plugin:";
inline constexpr std::string_view kOpenDialogCommand = "plugin:dialog|open";
inline constexpr std::string_view kSaveDialogCommand = "plugin:dialog|save";

// Whether the window with this label may call this plug-in command.
bool plugin_command_allowed(std::string_view window_label, std::string_view command);

}  // namespace kestova
