// The eight asynchronous commands: each decodes its arguments in order (on a task worker) and returns the
// job that does its real work on the blocking pool. Private to the command layer.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "kestova/common/result.h"
#include "kestova/service/app_state.h"
#include "src/command_args.h"

namespace kestova {

// The work of one call, answering the result's compact JSON or an error text.
using CommandJob = std::function<Result<std::string>()>;

// Decodes the call's arguments and copies what the job needs from the state.
using PrepareJob = Result<CommandJob> (*)(const AppState& state, const CommandArgs& args);

// The command of that exact name, or nullptr.
const PrepareJob* find_async_command(std::string_view name);

}  // namespace kestova
