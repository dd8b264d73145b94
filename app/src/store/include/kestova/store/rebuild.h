// The rebuild of directory totals from the stored nodes, and the start-up repair of interrupted scans.
//
// Neither opens its own transaction except the repair, which wraps each scan in BEGIN IMMEDIATE ... COMMIT.
// Threading: the connection's thread only.
#pragma once

#include <string>
#include <string_view>

#include "kestova/common/result.h"
#include "kestova/store/records.h"
#include "kestova/store/sqlite.h"

namespace kestova {

inline constexpr std::string_view kInvalidByteTotal = "Invalid byte total";
inline constexpr std::string_view kInvalidAllocatedTotal = "Invalid allocated total";
inline constexpr std::string_view kByteTotalOutOfRange = "Byte total exceeds the supported range";
inline constexpr std::string_view kInterruptedScanMessage =
    "The previous scan was interrupted when Kestova closed. Start a new scan to refresh it.";

// Recomputes every directory of the scan from its stored children, deepest (highest id) first, inside the
// caller's write transaction. Returns the root node after the rebuild.
Result<NodeInfo> rebuild_directory_totals(Connection& connection, std::string_view scan_id);

// Closes as failed every scan among the 100 newest that is still "scanning" and that no live process runs
// (its scan lock beside `db_path` can be taken): totals rebuilt when its root is stored, one write
// transaction per scan, its status read again inside it.
Status repair_interrupted_scans(Connection& connection, const std::string& db_path);

}  // namespace kestova
