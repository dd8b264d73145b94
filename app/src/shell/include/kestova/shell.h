// The desktop shell: one GTK window hosting a WebKitGTK web view, the embedded page served under its own
// origin with the content-security policy, the page's bridge to named commands with per-window permissions,
// the native open and save dialogs, the single-instance guard, managed state, window events and the set-up
// hook. The program registers its pieces on a Builder and hands it the application context.
//
// Order: register everything, then run() once on the main thread; it returns when the window has closed.
// Threading: every callback runs on the main thread; a command reply may be called from any thread and is
// completed on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestova/common/result.h"
#include "kestova/config/app_context.h"
#include "kestova/service/commands.h"
#include "kestova/service/coordinator.h"
#include "kestova/service/managed_state.h"

namespace kestova::shell {

// A window of the running application, for the requests of a hand-over. Each request may fail alone.
class WindowHandle {
 public:
  virtual ~WindowHandle() = default;
  virtual Status unminimize() = 0;
  virtual Status show() = 0;
  // Takes the keyboard focus, with the start-up time or activation token of the start that asked for it.
  virtual Status set_focus() = 0;
};

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  virtual std::unique_ptr<WindowHandle> get_window(std::string_view label) = 0;
};

using SingleInstanceCallback =
    std::function<void(AppHandle& app, const std::vector<std::string>& arguments, const std::string& working_dir)>;
using SetupHook = std::function<Status(ManagedState& managed)>;
using WindowEventListener = std::function<void(WindowEvent event, const ManagedState& managed)>;
using CommandHandler = std::function<bool(const ManagedState& managed, std::string_view name,
                                          std::string_view arguments, CommandReply reply)>;

struct RunOptions {
  std::vector<std::string> arguments;  // the process's command line, handed over by a second start
  bool automation = false;             // WebDriver may drive the window
};

class Builder {
 public:
  Builder& single_instance(SingleInstanceCallback callback);
  Builder& dialogs();
  Builder& setup(SetupHook hook);
  Builder& on_window_event(WindowEventListener listener);
  Builder& invoke_handler(CommandHandler handler);

  // Names the process after the application, opens the display, builds and runs the application; success
  // once the window has closed, an error when no display can be opened. A failure of the set-up hook never
  // returns: it ends the start through fail_to_start ("Failed to setup app: " + message).
  Status run(AppContext context, RunOptions options);

 private:
  SingleInstanceCallback single_instance_;
  bool dialogs_ = false;
  SetupHook setup_;
  WindowEventListener window_events_;
  CommandHandler commands_;
};

// Writes the message to standard error and ends the process with exit code 101, at once.
[[noreturn]] void fail_unexpectedly(std::string_view message);

// A start that cannot go on: writes the message to standard error and, when a display is open, shows it in a
// message dialog titled "Kestova could not start" until the person closes it; then ends with exit code 101.
[[noreturn]] void fail_to_start(std::string_view message);

}  // namespace kestova::shell
