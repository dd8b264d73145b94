// ManagedState: the slot in which the set-up hook places AppState for the commands, as the desktop shell
// keeps its managed state. Copies of the holder share one slot.
//
// Order: empty at first; place() once (init_store); get() answers nothing until then.
// Threading: any thread; place() and get() are safe together.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "kestova/service/app_state.h"

namespace kestova {

class ManagedState {
 public:
  ManagedState();

  void place(AppState state);
  std::optional<AppState> get() const;

 private:
  struct Slot {
    mutable std::mutex mutex;
    std::optional<AppState> state;  // guarded by mutex
  };
  std::shared_ptr<Slot> slot_;
};

}  // namespace kestova
