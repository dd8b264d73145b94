// How a scan that no live process runs any more, while it still reads "scanning", ends for the page and
// the console until a start writes its repair.
//
// Threading: any thread.
#pragma once

#include "kestova/service/app_state.h"
#include "kestova/store/records.h"

namespace kestova {

// `scan` as the repair will close it ("failed", the stored error or the repair message), saying so when
// its repair waits for space; a scan whose repair start-up found it cannot be read gets that message.
void mark_dead_scan(const AppStateRecord& state, ScanInfo& scan);

}  // namespace kestova
