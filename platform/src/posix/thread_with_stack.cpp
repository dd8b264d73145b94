/*
 * Runs a callable on a new thread with the given stack size and waits for it to end. The pthread
 * calls return their error code instead of setting errno, so that code goes straight to os_error.
 */
#include "kestova/platform/thread_with_stack.h"

#include <pthread.h>

#include "kestova/platform/os_error.h"

namespace kestova {
namespace {

void* run_body(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return nullptr;
}

}  // namespace

ThreadRunOutcome run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& body) {
  pthread_attr_t attributes;
  int code = pthread_attr_init(&attributes);
  if (code != 0) return {ThreadRunFailure::NotStarted, os_error(code).text};
  code = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread{};
  // The callable is passed by address, not copied; the join below keeps the caller's reference
  // valid while it runs.
  if (code == 0) code = pthread_create(&thread, &attributes, run_body, const_cast<std::function<void()>*>(&body));
  pthread_attr_destroy(&attributes);
  if (code != 0) return {ThreadRunFailure::NotStarted, os_error(code).text};
  code = pthread_join(thread, nullptr);
  if (code != 0) return {ThreadRunFailure::NotJoined, os_error(code).text};
  return {};
}

}  // namespace kestova
