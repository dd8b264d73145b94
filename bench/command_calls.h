// The command layer as the page drives it, for the end-to-end benchmarks.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "kestova/service.h"

namespace kestova::bench {

// Dispatches one command and waits for its answer.
inline CommandAnswer call(const ManagedState& managed, std::string_view name, const std::string& args) {
  auto answered = std::make_shared<std::promise<CommandAnswer>>();
  auto answer = answered->get_future();
  dispatch_command(managed, name, args, [answered](CommandAnswer a) { answered->set_value(a); });
  return answer.get();
}

// Waits until no scan is running any more.
inline void wait_until_idle(const AppState& state) {
  for (;;) {
    {
      auto lock = state->running_scans.lock();
      if (!lock || lock->map().empty()) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace kestova::bench
