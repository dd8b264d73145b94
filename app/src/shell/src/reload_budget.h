// How often the page may be reloaded by itself after its web process died. A page that kills its process
// while it loads would otherwise be reloaded for ever; past the budget the person is asked instead.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace kestova::shell {

class ReloadBudget {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::size_t kReloads = 3;
  static constexpr Clock::duration kPeriod = std::chrono::minutes(5);

  // Whether an automatic reload may happen at `now`; a granted one counts against the budget.
  bool take(Clock::time_point now);

 private:
  std::deque<Clock::time_point> granted_;  // at most kReloads, oldest first
};

}  // namespace kestova::shell
