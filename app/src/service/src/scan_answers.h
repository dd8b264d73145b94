// How get_scan and list_scans answer a stored scan.
//
// Threading: the command job's thread, on its own connection.
#pragma once

#include "kestova/service/app_state.h"
#include "kestova/store/records.h"
#include "kestova/store/sqlite.h"

namespace kestova {

// The stored scan as it stands, unless it still reads "scanning" while no live process runs it (this
// process's own scans are known from its coordinator, others' from a look at their locks): then as it
// ended in this process (an ending the store refused), or else as the start-up repair will close it, without
// writing: "failed", the stored error or the repair message, its last committed totals. That answer is kept,
// so its finishedAt holds until the repair is written.
ScanInfo answered_scan(const AppState& state, Connection& connection, ScanInfo stored);

}  // namespace kestova
