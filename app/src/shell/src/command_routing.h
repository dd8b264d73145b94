// Where one call of the page goes: a dialog of the shell, a refusal by the window's permission set, or the
// program's own command handler, whose unhandled names the shell answers with its not-found error.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "kestova/service/commands.h"
#include "kestova/service/managed_state.h"

namespace kestova::shell {

struct CommandCall {
  std::string window_label;  // the window whose page sent the call
  std::string name;
  std::string arguments;  // JSON text of the argument object
};

struct CommandRoutes {
  const ManagedState* managed = nullptr;
  std::function<bool(const ManagedState&, std::string_view, std::string_view, CommandReply)> handler;
  std::function<void(const CommandCall&, CommandReply)> open_dialog;  // empty: dialogs not registered
  std::function<void(const CommandCall&, CommandReply)> save_dialog;
};

std::string plugin_not_allowed_error(std::string_view command, std::string_view window_label);

// Answers the call exactly once, through `reply` (now or later, from any thread).
void route_command(const CommandCall& call, const CommandRoutes& routes, CommandReply reply);

// An answer holding the error text.
CommandAnswer failure_answer(std::string_view message);

}  // namespace kestova::shell
