// The page reloads by itself after a few deaths of its web process, never without end.
#include "reload_budget.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestova::shell {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// One run of deaths; `reloaded` holds the expected answer for the death at the same index.
struct Case {
  const char* what;
  std::vector<ReloadBudget::Clock::duration> deaths;  // since the window opened
  std::vector<bool> reloaded;
};

// Three reloads fit in five minutes. In the third case 0, 10 and 20 s use them up and 30 s is
// refused; at exactly 5 min the one from 0 s no longer counts, so a reload is granted, and at 5
// min 5 s the budget is full again.
TEST(ReloadBudget, GrantsAFewReloadsInAPeriodAndThenAsks) {
  const std::vector<Case> cases = {
      {"a page dying at every load", {seconds(1), seconds(2), seconds(3), seconds(4), seconds(5)},
       {true, true, true, false, false}},
      {"deaths far apart", {minutes(1), minutes(7), minutes(13), minutes(19), minutes(25)},
       {true, true, true, true, true}},
      {"a reload comes back once the oldest has left the period",
       {seconds(0), seconds(10), seconds(20), seconds(30), minutes(5), minutes(5) + seconds(5)},
       {true, true, true, false, true, false}},
      {"a refused death does not use up the budget",
       {seconds(0), seconds(1), seconds(2), minutes(4), minutes(5) + seconds(1)},
       {true, true, true, false, true}},
  };
  for (const Case& c : cases) {
    ReloadBudget budget;
    // Times are passed to take, so deaths spread over 25 minutes need no waiting.
    const ReloadBudget::Clock::time_point opened{};
    std::vector<bool> reloaded;
    for (auto death : c.deaths) reloaded.push_back(budget.take(opened + death));
    EXPECT_EQ(reloaded, c.reloaded) << c.what;
  }
}

}  // namespace
}  // namespace kestova::shell
