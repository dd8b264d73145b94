#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

#include "kestova/common/clock.h"
#include "kestova/platform/space_reserve.h"
#include "kestova/store/database.h"
#include "kestova/store/rebuild.h"
#include "kestova/store/repair.h"
#include "kestova/store/scan_ending.h"
#include "kestova/store/scan_lock.h"
#include "kestova/store/scan_problems.h"

namespace kestova {

namespace {

enum class Outcome { repaired, left_for_later, waits_for_space, busy_elsewhere };

// Commits, lets a waiting writer in and takes the lock again once the transaction has been held for the
// longest hold.
class ShortTransactions {
 public:
  ShortTransactions(Connection& connection, const RepairSeams& seams) : connection_(connection), seams_(seams) {}

  // The first transaction does not wait at all: a writer of another process may hold the lock for as long
  // as it likes (or be stopped), and the repair is then left for a later start. A later one waits no longer
  // than a repair's own transaction for a writer that came in between, and is otherwise left the same way.
  Status begin() {
    if (seams_.before_write_lock) seams_.before_write_lock();
    const std::chrono::milliseconds wait = began_once_ ? seams_.longest_hold : std::chrono::milliseconds(0);
    if (auto begun = begin_immediate_within(connection_, wait); !begun) return begun;
    began_once_ = true;
    began_ = MonotonicClock::now();
    return {};
  }

  Status now_and_then() {
    if (MonotonicClock::now() - began_ < seams_.longest_hold) return {};
    if (auto committed = execute_batch(connection_, kCommit); !committed) return committed;
    std::this_thread::sleep_for(seams_.pause);
    if (seams_.between_transactions) seams_.between_transactions();
    return begin();
  }

 private:
  Connection& connection_;
  const RepairSeams& seams_;
  MonotonicClock::time_point began_;
  bool began_once_ = false;
};

// Closes one interrupted scan. The status is read again inside the first transaction: the list was read
// before, and another process may have ended or repaired the scan since. The totals are rebuilt over as
// many short transactions as it takes; the status changes only in the last, with the rebuilt totals. A
// failure leaves a transaction open; closing the connection (or the next BEGIN's caller) discards it.
Status repair_scan(Connection& connection, const std::string& scan_id, const RepairSeams& seams) {
  // Counted before the write lock is taken: the nodes of a scan whose lock is held here no longer change,
  // and a count over millions of them would lengthen a transaction.
  auto entries = query_count(connection, kCountScanNodesSql, scan_id);
  if (!entries) return std::move(entries).take_error();
  ShortTransactions transactions(connection, seams);
  if (auto begun = transactions.begin(); !begun) return begun;
  auto current = load_scan(connection, scan_id);
  if (!current) return std::move(current).take_error();
  ScanInfo scan = std::move(*current);
  if (scan.status != "scanning") return execute_batch(connection, kCommit);
  auto root_stored = root_node_stored(connection, scan.id);
  if (!root_stored) return std::move(root_stored).take_error();
  if (*root_stored) {
    const RebuildStep step = [&transactions] { return transactions.now_and_then(); };
    auto root = rebuild_directory_totals(connection, scan.id, step);
    if (!root) return std::move(root).take_error();
    copy_root_totals(*root, scan);
    scan.entries = *entries;
  }
  mark_interrupted(scan);
  if (auto saved = save_scan(connection, scan); !saved) return saved;
  return execute_batch(connection, kCommit);
}

// Repairs one scan, or tells why it is left for a later start.
Result<Outcome> repair_or_leave(Connection& connection, const std::string& db_path, const std::string& scan_id,
                                const RepairSeams& seams) {
  // Held while the repair runs, so the scan cannot be started again under it; a lock that cannot be
  // taken (or read) belongs to a scan that a live process may still be running: leave that one alone.
  // `no_file` (no lock file, or an entry in its place that cannot be removed) is repaired without a lock:
  // the starts are held and the store's running lock proved that no scan runs, and a second repair at the
  // same time writes the same totals and status.
  auto lock = try_lock_stored_scan(db_path, scan_id);
  if (!lock || lock->attempt() == FileLock::Attempt::held_elsewhere) return Outcome::left_for_later;
  // A dead scan's leftover reserve is the room its repair may need on a full disk.
  if (auto reserve = scan_reserve_path(db_path, scan_id)) remove_leftover_reserve(*reserve);
  Status repaired = repair_scan(connection, scan_id, seams);
  if (!repaired) {
    const FailureKind kind = last_failure_kind(connection);
    if (kind == FailureKind::lasting) return std::move(repaired).take_error();
    if (in_transaction(connection)) (void)execute_batch(connection, kRollback);
    return kind == FailureKind::locked ? Outcome::busy_elsewhere : Outcome::waits_for_space;
  }
  if (lock->taken()) lock->remove_and_release();
  return Outcome::repaired;
}

// One scan's repair failed for good: the others are still repaired, and this one is tried again at a later
// start. Its open transaction, if the failure left one, would refuse the next scan's BEGIN.
void leave_unrepaired(Connection& connection, const std::string& scan_id, const std::string& why,
                      RepairNotes* notes) {
  if (in_transaction(connection)) (void)execute_batch(connection, kRollback);
  if (notes) notes->unrepaired.insert_or_assign(scan_id, unrepaired_scan_message(scan_id, why));
}

// The starts of every process held for the repairs, once the stale files of ended scans are cleared; nothing
// when no scan is left "scanning", when another process holds the starts (one starting a scan, or its own
// start-up repairing) or when a scan of another process runs: its write lock would keep every repair waiting.
// That no scan runs is proved by the store's running lock, which every running scan holds whatever became of
// its own lock file: only then is a scan taken for dead, or any file cleared but those whose own lock proves
// their scan gone. The starts are not even asked for when there is nothing to do, since a start elsewhere
// meanwhile is refused.
std::optional<FileLock> claim_starts_for_repairs(const std::vector<ListedScan>& rows, const std::string& db_path) {
  const bool interrupted = std::any_of(rows.begin(), rows.end(), [](const ListedScan& row) {
    return row.record && row.record->status == "scanning";
  });
  if (!interrupted && !leftover_scan_files_present(db_path)) return std::nullopt;
  auto starts = try_lock_store_starts(db_path);
  if (!starts || !starts->taken()) return std::nullopt;
  const bool no_scan_runs = !any_scan_run_by_live_process(rows, db_path) && no_scan_runs_on_store(db_path);
  clear_leftover_scan_files(db_path, no_scan_runs);
  if (!interrupted || !no_scan_runs) return std::nullopt;
  return std::move(*starts);
}

}  // namespace

void mark_interrupted(ScanInfo& scan) {
  mark_failed(scan, scan.error.value_or(std::string(kInterruptedScanMessage)));
}

Status repair_interrupted_scans(Connection& connection, const std::string& db_path, const RepairSeams& seams,
                                RepairNotes* notes) {
  auto rows = load_recent_scan_list(connection);
  if (!rows) return std::move(rows).take_error();
  const std::optional<FileLock> starts = claim_starts_for_repairs(*rows, db_path);
  if (!starts) return {};
  // A record that cannot be read is listed with its message and left as it is.
  const std::vector<ScanInfo> scans = readable_scans(std::move(*rows));
  for (const auto& scan : scans) {
    if (scan.status != "scanning") continue;
    auto outcome = repair_or_leave(connection, db_path, scan.id, seams);
    if (!outcome) {
      leave_unrepaired(connection, scan.id, outcome.error(), notes);
      continue;
    }
    if (*outcome == Outcome::waits_for_space && notes) notes->waiting_for_space.insert(scan.id);
    // Another process holds the write lock: every further repair would wait out the time-out as well.
    if (*outcome == Outcome::busy_elsewhere) return {};
  }
  return {};
}

}  // namespace kestova
