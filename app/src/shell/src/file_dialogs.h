// The native open and save dialogs that the page calls as "plugin:dialog|open" and "plugin:dialog|save".
// Each answers the chosen path (a list for a multiple choice), or null when the user cancels.
#pragma once

#include <gtk/gtk.h>

#include "command_routing.h"

namespace kestova::shell {

void show_open_dialog(GtkWindow* parent, const CommandCall& call, CommandReply reply);
void show_save_dialog(GtkWindow* parent, const CommandCall& call, CommandReply reply);

}  // namespace kestova::shell
