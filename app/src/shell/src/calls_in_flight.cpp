/*
 * Counts calls with a lock-free counter; each Slot shares ownership of the counter and lowers it
 * when destroyed.
 */
#include "calls_in_flight.h"

#include "kestova/platform/free_memory.h"

namespace kestova::shell {

std::shared_ptr<CallsInFlight> CallsInFlight::create(std::size_t limit) {
  return std::shared_ptr<CallsInFlight>(new CallsInFlight(limit));
}

std::optional<CallsInFlight::Slot> CallsInFlight::try_take() {
  std::size_t current = count_.load();
  // A failed exchange reloads `current`, so the limit is tested again before each new attempt.
  do {
    if (current >= limit_) return std::nullopt;
  } while (!count_.compare_exchange_weak(current, current + 1));
  return Slot(shared_from_this());
}

void CallsInFlight::give_back() {
  // fetch_sub returns the count before the subtraction: 1 means none remain.
  if (count_.fetch_sub(1) != 1) return;
  if (large_since_trim_.exchange(false)) return_free_memory_to_system();
}

CallsInFlight::Slot::~Slot() {
  if (owner_) owner_->give_back();
}

void CallsInFlight::Slot::mark_large() {
  if (owner_) owner_->large_since_trim_ = true;
}

}  // namespace kestova::shell
