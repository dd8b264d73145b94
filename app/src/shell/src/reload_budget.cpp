/*
 * Grants reloads within a sliding period, remembering only the moments at which one was granted.
 */
#include "reload_budget.h"

namespace kestova::shell {

bool ReloadBudget::take(Clock::time_point now) {
  while (!granted_.empty() && now - granted_.front() >= kPeriod) granted_.pop_front();
  // A refusal is not recorded, so asking again does not lengthen the wait. With grants at 0, 1 and
  // 2 minutes, a request at 4 is refused and one at 5 succeeds, the first having expired.
  if (granted_.size() >= kReloads) return false;
  granted_.push_back(now);
  return true;
}

}  // namespace kestova::shell
