/*
 * Resolves a tool's path, starts it in its own process group and turns the platform's outcome into
 * either an owning ContainedChild or an error text. Ownership of the pipes and the process moves
 * along without copies.
 */
#include <variant>

#include "kestova/platform/openssh_tools.h"
#include "kestova/remote/process_runner.h"

namespace kestova {

PreparedCommand openssh_command(std::string_view tool) { return PreparedCommand{openssh_tool_path(tool), {}}; }

ContainedChild::ContainedChild(SpawnedChild spawned)
    : stdin_pipe(std::move(spawned.stdin_pipe)),
      stdout_pipe(std::move(spawned.stdout_pipe)),
      stderr_pipe(std::move(spawned.stderr_pipe)),
      process_(std::move(spawned.process)) {}

Result<ContainedChild> spawn_contained(PreparedCommand command) {
  auto spawned = spawn_in_own_group(command.program, command.arguments);
  if (auto* error = std::get_if<SpawnError>(&spawned)) {
    // The system error of a failed start says nothing useful to the user; a containment failure does.
    if (error->failure == SpawnFailure::NotStarted) return make_error(std::string(openssh_missing_text()));
    return make_error("The SSH process could not be safely contained and was stopped: " + error->error.text);
  }
  // From here the returned object owns the process group, so a caller that drops it ends the
  // child.
  return ContainedChild(std::get<SpawnedChild>(std::move(spawned)));
}

}  // namespace kestova
