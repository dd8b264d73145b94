// The scan store's speed on a synthetic scan of 1,000,000 nodes (99 folders of 30 subfolders of about 300
// files, and one folder with 100,000 files): node upserts per second prepared per call and kept prepared,
// browse pages of the big and of a small folder in either order, a name search over the whole scan, the
// report export and a full rebuild of totals. Targets: a page under 20 ms, the search under 1 s, the export
// at 200 MB/s or more, the rebuild under 10 s, kept-prepared upserts at 60,000 per second or more.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "kestova/store.h"

namespace kestova {
namespace {

constexpr std::int64_t kNodes = 1'000'000;
constexpr int kTopFolders = 99;
constexpr int kSubfolders = 30;
constexpr std::int64_t kBigFolderFiles = 100'000;
constexpr int kEventsPerCommit = 256;
constexpr std::string_view kScan = "bench-scan";

std::string make_temp_folder() {
  char pattern[] = "/tmp/kestova-store-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) std::abort();
  return pattern;
}

const std::string& bench_folder() {
  static const std::string folder = make_temp_folder();
  return folder;
}

void check(const Status& status) {
  if (!status) {
    std::fprintf(stderr, "%s\n", status.error().c_str());
    std::abort();
  }
}

// A deterministic size spread over several orders of magnitude, with ties.
std::uint64_t size_of(std::int64_t id) {
  std::uint64_t x = static_cast<std::uint64_t>(id) * 6364136223846793005ull + 1442695040888963407ull;
  return (x >> 33) % (1ull << ((x >> 20) % 30));
}

NodeInfo file_node(std::int64_t id, std::int64_t parent, const std::string& parent_path) {
  NodeInfo node;
  node.id = id;
  node.parentId = parent;
  node.name = "file-" + std::to_string(id) + ".dat";
  node.path = parent_path + "/" + node.name;
  node.kind = "file";
  node.logicalBytes = format_byte_count(size_of(id));
  if (id % 100 != 0) node.allocatedBytes = format_byte_count((size_of(id) + 4095) / 4096 * 4096);
  node.files = 1;
  node.modified = "2026-12-16T08:00:00Z";
  node.complete = true;
  return node;
}

NodeInfo folder_node(std::int64_t id, std::optional<std::int64_t> parent, std::string name, std::string path) {
  NodeInfo node;
  node.id = id;
  node.parentId = parent;
  node.name = std::move(name);
  node.path = std::move(path);
  node.kind = "directory";
  node.allocatedBytes = "0";
  node.complete = true;
  return node;
}

// Writes the synthetic tree in discovery order (parents before children), `limit` nodes at most, through
// `save`, committing every kEventsPerCommit nodes as the scan job does.
void write_tree(Connection& db, std::int64_t limit, const std::function<Status(const NodeInfo&)>& save) {
  std::int64_t id = 0;
  std::int64_t pending = 0;
  const auto emit = [&](const NodeInfo& node) {
    check(save(node));
    if (++pending >= kEventsPerCommit) {
      check(execute_batch(db, kCommitBeginImmediate));
      pending = 0;
    }
    ++id;
  };
  check(execute_batch(db, kBeginImmediate));
  emit(folder_node(0, std::nullopt, "root", "."));
  const std::int64_t big = id;
  emit(folder_node(big, 0, "big", "big"));
  for (std::int64_t i = 0; i < kBigFolderFiles && id < limit; ++i) emit(file_node(id, big, "big"));
  const std::int64_t per_subfolder = (kNodes - id) / (kTopFolders * kSubfolders) - 1;
  for (int top = 0; top < kTopFolders && id < limit; ++top) {
    const std::int64_t top_id = id;
    const std::string top_path = "top-" + std::to_string(top);
    emit(folder_node(top_id, 0, top_path, top_path));
    for (int sub = 0; sub < kSubfolders && id < limit; ++sub) {
      const std::int64_t sub_id = id;
      const std::string sub_path = top_path + "/sub-" + std::to_string(sub);
      emit(folder_node(sub_id, top_id, "sub-" + std::to_string(sub), sub_path));
      for (std::int64_t f = 0; f < per_subfolder && id < limit; ++f) emit(file_node(id, sub_id, sub_path));
    }
  }
  while (id < limit) emit(file_node(id, big, "big"));
  check(execute_batch(db, kCommit));
}

Connection open_fresh(const std::string& name) {
  const std::string path = bench_folder() + "/" + name;
  std::remove(path.c_str());
  std::remove((path + "-wal").c_str());
  std::remove((path + "-shm").c_str());
  auto db = open_store(path);
  check(db ? Status() : Status(make_error(db.error())));
  check(apply_schema(*db));
  return std::move(*db);
}

// The 1,000,000-node database, built once with the kept statements.
const std::string& big_database() {
  static const std::string path = [] {
    Connection db = open_fresh("scans.db");
    auto kept = keep_scan_statements(db);
    write_tree(db, kNodes, [&](const NodeInfo& node) { return save_node(*kept, kScan, node); });
    ScanInfo scan;
    scan.id = std::string(kScan);
    scan.source = ScanRequest{"local", "/bench", {}, {}, {}, {}, {}};
    scan.status = "completed";
    scan.startedAt = "2026-12-16T08:00:00+00:00";
    scan.rootName = "bench";
    scan.entries = kNodes;
    check(save_scan(db, scan));
    return bench_folder() + "/scans.db";
  }();
  return path;
}

Connection open_big() {
  auto db = open_store(big_database());
  check(db ? Status() : Status(make_error(db.error())));
  return std::move(*db);
}

constexpr std::int64_t kUpsertsPerRun = 200'000;

void BM_NodeUpsertsPreparedPerCall(benchmark::State& state) {
  for (auto _ : state) {
    Connection db = open_fresh("upserts.db");
    write_tree(db, kUpsertsPerRun, [&](const NodeInfo& node) { return save_node(db, kScan, node); });
  }
  state.SetItemsProcessed(state.iterations() * kUpsertsPerRun);
}
BENCHMARK(BM_NodeUpsertsPreparedPerCall)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_NodeUpsertsKeptPrepared(benchmark::State& state) {
  for (auto _ : state) {
    Connection db = open_fresh("upserts.db");
    auto kept = keep_scan_statements(db);
    write_tree(db, kUpsertsPerRun, [&](const NodeInfo& node) { return save_node(*kept, kScan, node); });
  }
  state.SetItemsProcessed(state.iterations() * kUpsertsPerRun);
}
BENCHMARK(BM_NodeUpsertsKeptPrepared)->Unit(benchmark::kMillisecond)->Iterations(2);

// Arguments: node id (1 = the big folder, the last id = its last small folder's file... see below), order.
void browse_page(benchmark::State& state, std::int64_t node, std::string_view metric, std::string_view search) {
  Connection db = open_big();
  for (auto _ : state) {
    auto page = browse_folder(db, kScan, node, search, 0, 200, metric);
    check(page ? Status() : Status(make_error(page.error())));
    benchmark::DoNotOptimize(page->totalChildren);
  }
}

void BM_BrowseBigFolderLogical(benchmark::State& state) { browse_page(state, 1, "logical", ""); }
void BM_BrowseBigFolderAllocated(benchmark::State& state) { browse_page(state, 1, "allocated", ""); }
// Node 100,002 is the first top folder: 30 subfolders.
void BM_BrowseSmallFolderLogical(benchmark::State& state) { browse_page(state, 100'002, "logical", ""); }
void BM_BrowseSmallFolderAllocated(benchmark::State& state) { browse_page(state, 100'002, "allocated", ""); }
// Matches about one name in ten thousand, across the whole scan.
void BM_SearchWholeScan(benchmark::State& state) { browse_page(state, 0, "logical", "file-4242"); }
BENCHMARK(BM_BrowseBigFolderLogical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowseBigFolderAllocated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowseSmallFolderLogical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowseSmallFolderAllocated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchWholeScan)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportReport(benchmark::State& state) {
  const std::string destination = bench_folder() + "/report.json";
  big_database();
  std::int64_t bytes = 0;
  for (auto _ : state) {
    check(write_scan_export(big_database(), kScan, destination));
    struct stat info {};
    ::stat(destination.c_str(), &info);
    bytes += info.st_size;
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ExportReport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RebuildTotals(benchmark::State& state) {
  Connection db = open_big();
  for (auto _ : state) {
    check(execute_batch(db, kBeginImmediate));
    auto root = rebuild_directory_totals(db, kScan);
    check(root ? Status() : Status(make_error(root.error())));
    check(execute_batch(db, kCommit));
  }
}
BENCHMARK(BM_RebuildTotals)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace kestova

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::system(("rm -rf '" + kestova::bench_folder() + "'").c_str());
  return 0;
}
