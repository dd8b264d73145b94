// The start-up repair of interrupted scans: each is closed over short BEGIN IMMEDIATE ... COMMIT
// transactions of its own.
//
// Threading: the connection's thread only.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "kestova/common/result.h"
#include "kestova/store/records.h"
#include "kestova/store/sqlite.h"

namespace kestova {

inline constexpr std::string_view kInterruptedScanMessage =
    "The previous scan was interrupted when Kestova closed. Start a new scan to refresh it.";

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

// What the repair left for a later start, so that this process can say why those scans still wait.
struct RepairNotes {
  std::set<std::string, std::less<>> waiting_for_space;         // the disk was too full to write the repair
  std::map<std::string, std::string, std::less<>> unrepaired;  // scan id -> the message naming its damage
};

// Closes as failed every scan among the 100 newest that is still "scanning", once the store's running lock
// beside `db_path` proves that no scan runs (and the scan's own lock is not held): totals rebuilt when its root is stored, its status read
// again inside its first transaction. The write lock is held for short transactions only, so a live scan of
// another process never waits long behind it. A repair that cannot be written now (a full disk, or the lock
// held by another process) is left for a later start; one is not even tried while another process runs a
// scan. A scan whose record or nodes cannot be read, or whose repair fails for any other reason, is left as
// it is, noted with its message in `notes`, and the others are repaired; only a scan list that cannot be
// read at all ends the repair with its text.
Status repair_interrupted_scans(Connection& connection, const std::string& db_path, const RepairSeams& seams = {},
                                RepairNotes* notes = nullptr);

}  // namespace kestova
