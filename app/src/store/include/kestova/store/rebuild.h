// The rebuild of directory totals from the stored nodes, inside the caller's write transaction.
//
// Threading: the connection's thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "kestova/common/result.h"
#include "kestova/store/records.h"
#include "kestova/store/sqlite.h"

namespace kestova {

inline constexpr std::string_view kInvalidByteTotal = "Invalid byte total";
inline constexpr std::string_view kInvalidAllocatedTotal = "Invalid allocated total";
inline constexpr std::string_view kByteTotalOutOfRange = "Byte total exceeds the supported range";

// Called after each directory of a rebuild; an error ends the rebuild. The repair may commit there.
using RebuildStep = std::function<Status()>;

// Recomputes every directory of the scan from its stored children, deepest (highest id) first, inside the
// caller's write transaction. A directory whose totals are already right is not written again, so that a
// disk with little room left can still take the rebuild of a scan that filled it. Returns the root node
// after the rebuild.
Result<NodeInfo> rebuild_directory_totals(Connection& connection, std::string_view scan_id,
                                          const RebuildStep& after_directory = {});

// The root's totals copied into its scan's record.
void copy_root_totals(const NodeInfo& root, ScanInfo& scan);

// The totals and the entry count of a scan that did not complete, rebuilt from the stored nodes into `scan`.
Status rebuild_scan_totals(Connection& connection, ScanInfo& scan, const RebuildStep& after_directory = {});

}  // namespace kestova
