// The command layer: the one way from the page to the program's logic. dispatch_command matches the ten
// command names exactly, runs `cancel_scan` and `default_root` at once on the caller's thread, and runs the
// other eight as detached tasks on the command runtime, whose real work goes to its blocking pool. Every
// call that it handles is answered exactly once, through its reply, with compact JSON or, on failure, a JSON
// string holding the error text.
//
// Order: callable before the set-up hook has placed AppState; until then every command but `default_root`
// answers the missing-state error.
// Threading: call it from the shell's main thread (any thread works); replies of asynchronous commands
// arrive on the runtime's threads, in the order their jobs end. Nothing here throws to the caller.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "kestova/service/managed_state.h"

namespace kestova {

inline constexpr std::string_view kSearchTooLong = "Search is too long.";
inline constexpr std::size_t kMaxSearchBytes = 1024;

struct CommandAnswer {
  bool ok = false;
  std::string json;  // the result's JSON, or a JSON string holding the error text
};

using CommandReply = std::function<void(CommandAnswer)>;

// `arguments` is the call's argument object as JSON text; text that is not JSON counts as raw bytes.
// Returns false, without answering, for a name that is none of the ten.
bool dispatch_command(const ManagedState& managed, std::string_view name, std::string_view arguments,
                      CommandReply reply);

// The shell's own texts, which name the command.
std::string command_not_found_error(std::string_view name);
std::string missing_state_error(std::string_view command);
std::string failed_task_error(std::string_view message);

}  // namespace kestova
