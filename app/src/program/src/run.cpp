/*
 * Carries the program from its command line to the closed window. Terminal questions are answered
 * first and return before any shell object exists. Otherwise the callbacks are registered, the
 * context is built on its own thread, and both go to the shell, whose run call returns once the
 * window has closed. Failures on this second path end the process instead of returning a code.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "kestova/config/app_context.h"
#include "kestova/config/embedded_assets.h"
#include "kestova/platform/os_error.h"
#include "kestova/platform/thread_with_stack.h"
#include "kestova/program.h"
#include "kestova/service.h"
#include "terminal_options.h"

namespace kestova {
namespace {

// Builds the context on its own large-stack thread and waits for it; every failure ends the process.
AppContext build_context_on_thread() {
  // Filled by the other thread through a reference; this is sound because the call below waits for
  // that thread before the value is read.
  std::optional<AppContext> context;
  const ThreadRunOutcome outcome = run_on_thread_with_stack(kContextThreadStackBytes, [&context] {
    // An exception must not leave the body of the thread, so it is turned into the program's own
    // failure here.
    try {
      context.emplace(run_context_thread(embedded_asset_table()));
    } catch (...) {
      shell::fail_unexpectedly("the generated application context failed unexpectedly during its creation");
    }
  });
  if (outcome.failure == ThreadRunFailure::NotStarted) {
    shell::fail_unexpectedly("unable to create thread with 8MiB stack");
  }
  if (outcome.failure == ThreadRunFailure::NotJoined) shell::fail_unexpectedly(outcome.os_error_text);
  // The context is present here, since each failure above has ended the process.
  return std::move(*context);
}

// The answer must reach its reader: a write that fails (a full disk, a closed pipe) is an error, not a success.
int print_terminal_answer(TerminalOption option) {
  const std::string answer = terminal_answer(option);
  // Cleared so that an older error is not reported as this one; if it is still 0 after a failure,
  // EIO stands in.
  errno = 0;
  const bool written = std::fwrite(answer.data(), 1, answer.size(), stdout) == answer.size();
  // fwrite may only have filled the stdio buffer, so a full disk can first show at the flush.
  if (written && std::fflush(stdout) == 0) return 0;
  const int code = errno;
  std::fputs(("Kestova: write error: " + os_error(code == 0 ? EIO : code).text + "\n").c_str(), stderr);
  return 1;
}

}  // namespace

int run(std::vector<std::string> arguments) {
  if (const TerminalOption option = find_terminal_option(arguments); option != TerminalOption::None) {
    return print_terminal_answer(option);
  }

  shell::Builder builder;
  builder.single_instance(focus_main_window)
      .dialogs()
      .setup(init_store)
      .on_window_event(cancel_scans_on_close)
      .invoke_handler(dispatch_command);

  AppContext context = build_context_on_thread();

  shell::RunOptions options;
  // Must come before the next line, which moves the arguments away.
  options.automation = std::find(arguments.begin(), arguments.end(), kAutomationSwitch) != arguments.end();
  options.arguments = std::move(arguments);
  Status ran = builder.run(std::move(context), std::move(options));
  if (!ran) shell::fail_to_start("Kestova could not start: " + ran.error());
  return 0;
}

}  // namespace kestova
