// A thread with a stack of a chosen size, started and waited for in one call. std::thread cannot set the
// stack size, and the work handed to it here is known to need more than the default.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace kestova {

enum class ThreadRunFailure { None, NotStarted, NotJoined };

struct ThreadRunOutcome {
  ThreadRunFailure failure = ThreadRunFailure::None;
  std::string os_error_text;  // the system's text when the thread could not be started or joined
};

// Runs `body` on a new thread with `stack_bytes` of stack and waits until it ends. `body` must not throw.
ThreadRunOutcome run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& body);

}  // namespace kestova
