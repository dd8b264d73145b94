// The rebuild of directory totals from the stored nodes, and the start-up repair of interrupted scans.
//
// Neither opens its own transaction except the repair, which wraps each scan in BEGIN IMMEDIATE ... COMMIT.
// Threading: the connection's thread only.
#pragma once

#include <chrono>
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
inline constexpr std::string_view kInterruptedScanMessage =
    "The previous scan was interrupted when Kestova closed. Start a new scan to refresh it.";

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

// Writes the final record of a scan in one write transaction (begun here unless one is open): for any
// status but "completed" the totals are rebuilt first, so that a final status never goes in without them.
// A failure leaves the transaction open for the caller to end.
Status save_scan_ending(Connection& connection, ScanInfo& scan);

// `scan` as the start-up repair closes an interrupted scan, its totals aside: "failed", finished now, with
// the stored error of a scan that already knew why it ended, or else the repair message.
void mark_interrupted(ScanInfo& scan);

// The repair's short write transactions: each held for about `longest_hold`, far below the 10 s busy
// time-out that a live scan's batch commit waits at most, with a `pause` between them that is longer than
// the engine's longest sleep (100 ms) between two tries of a waiting writer, so that one surely gets in.
// Tests shorten both, watch the lock between them and see each time the write lock is asked for.
struct RepairSeams {
  std::chrono::milliseconds longest_hold{250};
  std::chrono::milliseconds pause{110};
  std::function<void()> between_transactions;
  std::function<void()> before_write_lock;
};

// Closes as failed every scan among the 100 newest that is still "scanning" and that no live process runs
// (its scan lock beside `db_path` can be taken): totals rebuilt when its root is stored, its status read
// again inside its first transaction. The write lock is held for short transactions only, so a live scan of
// another process never waits long behind it. A repair that cannot be written now (a full disk, or the lock
// held by another process) is left for a later start; one is not even tried while another process runs a
// scan. Other failures end the repair with their text.
Status repair_interrupted_scans(Connection& connection, const std::string& db_path, const RepairSeams& seams = {});

}  // namespace kestova
