// The longest time that the start-up repair of one large dead scan keeps the write lock, as another writer
// sees it: a watcher thread takes and gives back the lock over and over while the repair runs (from just
// after its first transaction has begun), and the
// longest wait for it is the figure (it must stay far below the 10 s busy time-out that a live scan's
// batch commit waits at most). The dead scan has NODES nodes (default 1,200,000): folders of 99 files below
// the root, every folder stored with stale totals, so the rebuild rewrites them all.
//
//   repair_lock_bench [NODES] [HOLD_MS]
//
// HOLD_MS is the repair's longest transaction (default the program's own); a huge value repairs in one
// transaction, as before the repair was split.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "kestova/store.h"

namespace kestova {
namespace {

constexpr std::string_view kDeadScan = "0b5c3d2e-1f00-4a00-8000-00000000dead";

// Folders at ids 1, 101, 201, ... below the root, each with the 99 files that follow it.
constexpr std::string_view kFillSql = R"(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?2)
INSERT INTO nodes(scan_id,id,parent_id,name,path,kind,logical,allocated,info)
SELECT ?1, i, parent, 'n' || i, 'p/n' || i, kind, logical, '4096',
       json_object('id', i, 'parentId', parent, 'name', 'n' || i, 'path', 'p/n' || i, 'kind', kind,
                   'logicalBytes', logical, 'allocatedBytes', '4096', 'files', files, 'directories', 0,
                   'modified', NULL, 'complete', json('false'), 'shared', json('false'))
FROM (SELECT i, CASE WHEN i % 100 = 1 THEN 0 ELSE i - (i - 1) % 100 END AS parent,
             CASE WHEN i % 100 = 1 THEN 'directory' ELSE 'file' END AS kind,
             CASE WHEN i % 100 = 1 THEN '0' ELSE '1000' END AS logical,
             CASE WHEN i % 100 = 1 THEN 0 ELSE 1 END AS files FROM n))";

void check(const Status& status, const char* what) {
  if (!status) {
    std::fprintf(stderr, "%s: %s\n", what, status.error().c_str());
    std::exit(1);
  }
}

void store_dead_scan(Connection& db, std::int64_t nodes) {
  check(execute_batch(db, kBeginImmediate), "begin");
  ScanInfo scan;
  scan.id = std::string(kDeadScan);
  scan.source = ScanRequest{"local", "/bench", {}, {}, {}, {}, {}};
  scan.status = "scanning";
  scan.startedAt = "2026-12-16T08:00:00+00:00";
  scan.rootName = "bench";
  check(save_scan(db, scan), "scan");
  NodeInfo root;
  root.name = "bench";
  root.path = ".";
  root.kind = "directory";
  root.allocatedBytes = "0";
  check(save_node(db, kDeadScan, root), "root");
  auto fill = Statement::prepare(db, kFillSql);
  check(fill ? Status() : Status(make_error(fill.error())), "prepare");
  check(fill->bind_text(1, kDeadScan), "bind");
  check(fill->bind_int64(2, nodes - 1), "bind");
  check(fill->run(), "fill");
  check(execute_batch(db, kCommit), "commit");
}

using Clock = std::chrono::steady_clock;

// Takes and gives back the write lock until told to stop; answers the longest wait for it, in ms.
double watch_longest_wait(const std::string& db_path, const std::atomic<bool>& stop) {
  auto db = open_store(db_path);
  if (!db) return -1;
  double longest = 0;
  while (!stop.load()) {
    const auto asked = Clock::now();
    if (!execute_batch(*db, kBeginImmediate)) return -1;  // the busy time-out ran out: a live scan would fail
    const double waited = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
    if (waited > longest) longest = waited;
    (void)execute_batch(*db, kCommit);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return longest;
}

int run(std::int64_t nodes, std::optional<long> hold_ms) {
  char pattern[] = "/tmp/kestova-repair-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::string db_path = std::string(pattern) + "/scans.db";
  auto db = open_store(db_path);
  check(db ? Status() : Status(make_error(db.error())), "open");
  check(apply_schema(*db), "schema");
  store_dead_scan(*db, nodes);

  RepairSeams seams;
  if (hold_ms) seams.longest_hold = std::chrono::milliseconds(*hold_ms);
  std::atomic<bool> stop = false;
  double longest_wait = 0;
  std::thread watcher;
  // The watcher comes once the repair has asked for its first write lock (and had it a moment): a repair
  // that cannot have the lock at once is left for a later start, and there would be nothing to watch.
  seams.before_write_lock = [&] {
    if (watcher.joinable()) return;
    watcher = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      longest_wait = watch_longest_wait(db_path, stop);
    });
  };
  const auto began = Clock::now();
  check(repair_interrupted_scans(*db, db_path, seams), "repair");
  const double took = std::chrono::duration<double>(Clock::now() - began).count();
  stop = true;
  if (watcher.joinable()) watcher.join();
  const ScanInfo repaired = *load_scan(*db, kDeadScan);
  std::printf("nodes %lld: repair %.2f s, status %s, files %llu; longest wait of another writer %.1f ms\n",
              static_cast<long long>(nodes), took, repaired.status.c_str(),
              static_cast<unsigned long long>(repaired.files), longest_wait);
  db->close();
  std::filesystem::remove_all(pattern);
  return 0;
}

}  // namespace
}  // namespace kestova

int main(int argc, char** argv) {
  const std::int64_t nodes = argc > 1 ? std::atoll(argv[1]) : 1'200'000;
  std::optional<long> hold;
  if (argc > 2) hold = std::atol(argv[2]);
  return kestova::run(nodes, hold);
}
