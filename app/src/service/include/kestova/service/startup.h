// init_store: the body of the set-up hook. It runs the store's share of start-up (data directory, scans.db,
// schema, repair of interrupted scans), then builds AppState and places it in the managed state.
//
// Order: once, before commands need the state. On failure nothing is placed and start-up stops.
// Threading: the main thread.
#pragma once

#include "kestova/common/result.h"
#include "kestova/service/managed_state.h"

namespace kestova {

Status init_store(ManagedState& managed);

}  // namespace kestova
