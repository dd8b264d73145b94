/*
 * Guards one shared state with a mutex; copies share the slot, and get returns empty until place
 * has run.
 */
#include "kestova/service/managed_state.h"

namespace kestova {

ManagedState::ManagedState() : slot_(std::make_shared<Slot>()) {}

void ManagedState::place(AppState state) {
  std::lock_guard<std::mutex> lock(slot_->mutex);
  slot_->state = std::move(state);
}

std::optional<AppState> ManagedState::get() const {
  std::lock_guard<std::mutex> lock(slot_->mutex);
  return slot_->state;
}

}  // namespace kestova
