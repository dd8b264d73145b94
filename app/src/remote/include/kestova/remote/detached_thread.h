// Starts the stream threads of an OpenSSH child. They are never joined: each owns its pipe and ends at
// the end of its stream, which the group kill of the child brings about at the latest.
// Threading: callable from any thread.
#pragma once

#include <system_error>
#include <thread>
#include <utility>

#include "kestova/common/result.h"

namespace kestova {

// Runs `body` on a new detached thread. The error is returned when no thread can be started.
template <typename Body>
Status start_detached_thread(Body&& body) {
  try {
    std::thread(std::forward<Body>(body)).detach();
    return {};
  } catch (const std::system_error&) {
    return make_error("Could not start a thread for the SSH process.");
  }
}

}  // namespace kestova
