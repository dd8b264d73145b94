// Running work on the GTK main thread from any thread, and keeping exceptions out of GTK's callbacks.
#pragma once

#include <functional>
#include <string_view>

namespace kestova::shell {

// Queues `work` for the main loop; it runs there once, guarded like every callback, and never on the
// calling thread, even when no main loop runs (it then never runs).
void run_on_main_thread(std::function<void()> work);

// Runs a callback body; an exception ends the process as an unexpected failure (exit code 101).
void guarded(std::string_view where, const std::function<void()>& body);

}  // namespace kestova::shell
