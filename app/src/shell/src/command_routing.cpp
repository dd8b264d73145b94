/*
 * Sends each call down one of two paths by its name's prefix: plugin names reach a dialog or are
 * refused, and never fall through to the program's handler; other names go to that handler, with
 * the not-found error as fallback.
 */
#include "command_routing.h"

#include "kestova/common/json_writer.h"
#include "kestova/config/permissions.h"

namespace kestova::shell {

std::string plugin_not_allowed_error(std::string_view command, std::string_view window_label) {
  return "command " + std::string(command) + " is not allowed on window " + std::string(window_label);
}

// The text is written as a JSON string because the bridge script parses failed answers as JSON
// too.
CommandAnswer failure_answer(std::string_view message) {
  CommandAnswer answer;
  append_json_string(answer.json, message);
  return answer;
}

void route_command(const CommandCall& call, const CommandRoutes& routes, CommandReply reply) {
  if (call.name.starts_with(kPluginPrefix)) {
    const bool registered = (call.name == kOpenDialogCommand && routes.open_dialog) ||
                            (call.name == kSaveDialogCommand && routes.save_dialog);
    if (!registered || !plugin_command_allowed(call.window_label, call.name)) {
      return reply(failure_answer(plugin_not_allowed_error(call.name, call.window_label)));
    }
    if (call.name == kOpenDialogCommand) return routes.open_dialog(call, std::move(reply));
    return routes.save_dialog(call, std::move(reply));
  }
  // `reply` is copied, not moved, into the handler, since a false return still needs it below.
  if (routes.handler && routes.managed != nullptr &&
      routes.handler(*routes.managed, call.name, call.arguments, reply)) {
    return;
  }
  reply(failure_answer(command_not_found_error(call.name)));
}

}  // namespace kestova::shell
