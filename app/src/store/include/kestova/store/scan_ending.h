// The final record of a scan that ends, as the scan job, its worker and the start-up repair write it.
//
// Threading: the connection's thread only.
#pragma once

#include <string>

#include "kestova/common/result.h"
#include "kestova/store/records.h"
#include "kestova/store/sqlite.h"

namespace kestova {

// `scan` as "failed" with `error`, finished now.
void mark_failed(ScanInfo& scan, std::string error);

// Writes the final record of a scan in one write transaction (begun here unless one is open): for any
// status but "completed" the totals are rebuilt first, so that a final status never goes in without them.
// A failure leaves the transaction open for the caller to end.
Status save_scan_ending(Connection& connection, ScanInfo& scan);

}  // namespace kestova
