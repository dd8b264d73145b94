// A whole local scan next to its floor and to the tools a user would pick instead, on a generated tree of
// 200,001 entries, warm cache (the tree is walked once first):
// - the floor: the scan's own rows (every node write, in the scan's order, as prebuilt texts) written alone
//   with the exact schema and upsert, kept prepared, 256 rows per transaction, WAL, default synchronous;
// - the local scan into the store: start_scan through the command layer to the end of the worker;
// - kestova-cmd --wait start_scan, the whole program from process start to exit;
// - the walk alone, and the walk with each node converted and written as JSON;
// - `du -s`, `ncdu -0 -x -o /dev/null` and `gdu -n -p`, when installed.
// Every round runs each of them once, so the load of a shared machine falls on all alike; after the rounds
// (--rounds=N, 5 by default) the means are printed with the scans' ratios to the floor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kestova/scanner.h"
#include "kestova/service.h"
#include "kestova/store/database.h"
#include "kestova/store/record_json.h"

#include "../app/src/store/src/statements.h"
#include "command_calls.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 2000;
constexpr int kFilesPerFolder = 99;  // 40 folders hold one file less
constexpr double kTreeEntries = 200001;  // 197,960 files, 2,000 + 40 folders and the root
constexpr int kRowsPerTransaction = 256;
constexpr std::string_view kFloorScanId = "00000000-0000-4000-8000-000000000000";

const fs::path& bench_folder() {
  static const fs::path folder = [] {
    fs::path root = fs::temp_directory_path() / "kestova-scan-bench";
    fs::remove_all(root);
    const std::string content(100, 'x');
    for (int d = 0; d < kFolders; ++d) {
      const fs::path dir = root / "tree" / ("g" + std::to_string(d % 40)) / ("d" + std::to_string(d));
      fs::create_directories(dir);
      for (int f = 0; f < kFilesPerFolder - (d < 40 ? 1 : 0); ++f) {
        std::ofstream(dir / ("file-" + std::to_string(f) + ".dat")) << content.substr(0, f % 100);
      }
    }
    return root;
  }();
  return folder;
}

std::string tree() { return (bench_folder() / "tree").string(); }

// A data folder of its own for one run, removed after it.
fs::path fresh_data_folder() {
  static int run = 0;
  const fs::path data = bench_folder() / ("data-" + std::to_string(run++));
  fs::remove_all(data);
  fs::create_directories(data);
  return data;
}

using kestova::bench::call;
using kestova::bench::wait_until_idle;

void add_rate(benchmark::State& bench) {
  bench.counters["entries_per_second"] =
      benchmark::Counter(kTreeEntries * static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
}

void BM_LocalScanIntoStore(benchmark::State& bench) {
  for (auto _ : bench) {
    bench.PauseTiming();
    const fs::path data = fresh_data_folder();
    setenv("KESTOVA_DATA_DIR", data.c_str(), 1);
    kestova::ManagedState managed;
    if (!kestova::init_store(managed)) {
      bench.SkipWithError("set-up failed");
      return;
    }
    const std::string request = nlohmann::json{{"request", {{"kind", "local"}, {"root", tree()}}}}.dump();
    bench.ResumeTiming();

    const kestova::CommandAnswer started = call(managed, "start_scan", request);
    if (!started.ok) {
      bench.SkipWithError(started.json.c_str());
      return;
    }
    wait_until_idle(*managed.get());

    bench.PauseTiming();
    const std::string id = nlohmann::json::parse(started.json)["id"];
    const auto info = nlohmann::json::parse(call(managed, "get_scan", nlohmann::json{{"scanId", id}}.dump()).json);
    if (info.value("status", "") != "completed") bench.SkipWithError("the scan did not complete");
    fs::remove_all(data);
    bench.ResumeTiming();
  }
  add_rate(bench);
}

// One node write of the scan, with every text it binds already built.
struct FloorRow {
  std::int64_t id = 0;
  std::optional<std::int64_t> parent;
  std::string name, path, kind, logical;
  std::optional<std::string> allocated;
  std::string info;
};

// The node writes of a scan of the tree, in the order the scan makes them.
const std::vector<FloorRow>& floor_rows() {
  static const std::vector<FloorRow> rows = [] {
    std::vector<FloorRow> collected;
    (void)kestova::scan_directory(tree(), kestova::CancelFlag(), [&](kestova::ScanEvent event) {
      if (const auto* node = std::get_if<kestova::NodeEvent>(&event)) {
        const kestova::NodeInfo info = kestova::node_info_from_node(node->node);
        collected.push_back({info.id, info.parentId, info.name, info.path, info.kind, info.logicalBytes,
                             info.allocatedBytes, kestova::node_info_to_json(info)});
      }
      return kestova::Status();
    });
    return collected;
  }();
  return rows;
}

kestova::Status write_row(kestova::Statement& upsert, const FloorRow& row) {
  kestova::Status bound = upsert.bind_text_unowned(1, kFloorScanId);
  if (bound) bound = upsert.bind_int64(2, row.id);
  if (bound) bound = upsert.bind_optional_int64(3, row.parent);
  if (bound) bound = upsert.bind_text_unowned(4, row.name);
  if (bound) bound = upsert.bind_text_unowned(5, row.path);
  if (bound) bound = upsert.bind_text_unowned(6, row.kind);
  if (bound) bound = upsert.bind_text_unowned(7, row.logical);
  if (bound) bound = row.allocated ? upsert.bind_text_unowned(8, *row.allocated) : upsert.bind_null(8);
  if (bound) bound = upsert.bind_text_unowned(9, row.info);
  kestova::Status written = bound ? upsert.run() : bound;
  upsert.reset_and_unbind();
  return written;
}

kestova::Status write_floor(const std::string& db_path) {
  auto connection = kestova::open_store(db_path);
  if (!connection) return std::move(connection).take_error();
  auto upsert = kestova::Statement::prepare(*connection, kestova::detail::kSaveNodeSql,
                                            kestova::Statement::Lifetime::Kept);
  if (!upsert) return std::move(upsert).take_error();
  kestova::Status status = kestova::execute_batch(*connection, kestova::kBeginImmediate);
  int pending = 0;
  for (const FloorRow& row : floor_rows()) {
    if (status) status = write_row(*upsert, row);
    if (status && ++pending == kRowsPerTransaction) {
      status = kestova::execute_batch(*connection, kestova::kCommitBeginImmediate);
      pending = 0;
    }
  }
  if (status) status = kestova::execute_batch(*connection, kestova::kCommit);
  return status;
}

void BM_StoreFloor(benchmark::State& bench) {
  (void)floor_rows();
  for (auto _ : bench) {
    bench.PauseTiming();
    const fs::path data = fresh_data_folder();
    const std::string db_path = (data / "scans.db").string();
    {
      auto schema = kestova::open_store(db_path);
      if (!schema || !kestova::apply_schema(*schema)) {
        bench.SkipWithError("set-up failed");
        return;
      }
    }
    bench.ResumeTiming();
    if (kestova::Status written = write_floor(db_path); !written) bench.SkipWithError(written.error().c_str());
    bench.PauseTiming();
    fs::remove_all(data);
    bench.ResumeTiming();
  }
  add_rate(bench);
}

// kestova-cmd sits in the build tree's tools folder, beside this one's bench folder.
fs::path command_tool() { return fs::canonical("/proc/self/exe").parent_path().parent_path() / "tools/kestova-cmd"; }

void BM_CommandLineScan(benchmark::State& bench) {
  const fs::path tool = command_tool();
  if (!fs::exists(tool)) {
    bench.SkipWithError("kestova-cmd is not built");
    return;
  }
  for (auto _ : bench) {
    bench.PauseTiming();
    const fs::path data = fresh_data_folder();
    const std::string request = nlohmann::json{{"request", {{"kind", "local"}, {"root", tree()}}}}.dump();
    const std::string command = "KESTOVA_DATA_DIR='" + data.string() + "' '" + tool.string() +
                                "' --wait start_scan '" + request + "' | grep -q '\"status\":\"completed\"'";
    bench.ResumeTiming();
    if (std::system(command.c_str()) != 0) bench.SkipWithError("the scan did not complete");
    bench.PauseTiming();
    fs::remove_all(data);
    bench.ResumeTiming();
  }
  add_rate(bench);
}

// Where the time goes: the walk alone, then the walk with each node converted and written as JSON.
void walk(benchmark::State& bench, bool with_json) {
  std::uint64_t bytes = 0;
  const kestova::ScanEventSink sink = [&](kestova::ScanEvent event) {
    if (auto* node = std::get_if<kestova::NodeEvent>(&event); node && with_json) {
      bytes += kestova::node_info_to_json(kestova::node_info_from_node(node->node)).size();
    }
    return kestova::Status();
  };
  for (auto _ : bench) {
    if (!kestova::scan_directory(tree(), kestova::CancelFlag(), sink)) bench.SkipWithError("the walk failed");
  }
  benchmark::DoNotOptimize(bytes);
  add_rate(bench);
}

void BM_WalkOnly(benchmark::State& bench) { walk(bench, false); }
void BM_WalkAndJson(benchmark::State& bench) { walk(bench, true); }

// Another tool over the same tree, with its output thrown away.
void run_tool(benchmark::State& bench, const std::string& tool, const std::string& arguments) {
  if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) {
    bench.SkipWithError((tool + " is not installed").c_str());
    return;
  }
  const std::string command = tool + " " + arguments + " '" + tree() + "' >/dev/null 2>&1";
  for (auto _ : bench) {
    if (std::system(command.c_str()) != 0) bench.SkipWithError((tool + " failed").c_str());
  }
  add_rate(bench);
}

void BM_DuSummary(benchmark::State& bench) { run_tool(bench, "du", "-s"); }
void BM_NcduExport(benchmark::State& bench) { run_tool(bench, "ncdu", "-0 -x -o /dev/null"); }
void BM_GduNonInteractive(benchmark::State& bench) { run_tool(bench, "gdu", "-n -p"); }

// The console's lines as usual, and every run's real time kept per benchmark for the summary.
class RoundsReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!run.error_occurred) seconds_[run.benchmark_name()].push_back(run.GetAdjustedRealTime() / 1e3);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void print_summary() const {
    const auto mean_of = [this](const std::string& name) -> std::optional<double> {
      const auto found = seconds_.find(name);
      if (found == seconds_.end() || found->second.empty()) return std::nullopt;
      double sum = 0;
      for (double s : found->second) sum += s;
      return sum / static_cast<double>(found->second.size());
    };
    std::printf("\n%-36s %5s %9s %8s %9s\n", "benchmark", "runs", "mean s", "sd s", "/ floor");
    const std::optional<double> floor = mean_of("BM_StoreFloor/iterations:1/real_time");
    for (const auto& [name, times] : seconds_) {
      const double mean = *mean_of(name);
      double squares = 0;
      for (double s : times) squares += (s - mean) * (s - mean);
      const double sd = times.size() > 1 ? std::sqrt(squares / static_cast<double>(times.size() - 1)) : 0;
      const std::string shown = name.substr(0, name.find('/'));
      std::printf("%-36s %5zu %9.3f %8.3f", shown.c_str(), times.size(), mean, sd);
      if (floor) std::printf(" %8.2fx", mean / *floor);
      std::printf("\n");
    }
  }

 private:
  std::map<std::string, std::vector<double>> seconds_;
};

void print_load(const char* when) {
  std::ifstream load("/proc/loadavg");
  std::string one, five, fifteen;
  load >> one >> five >> fifteen;
  std::printf("load average %s: %s %s %s\n", when, one.c_str(), five.c_str(), fifteen.c_str());
}

// Takes --rounds=N off the command line; the rest goes to the benchmark library.
int take_rounds(int& argc, char** argv) {
  int rounds = 5;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--rounds=", 0) == 0) {
      rounds = std::max(1, std::atoi(argument.c_str() + 9));
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return rounds;
}

}  // namespace

BENCHMARK(BM_StoreFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_LocalScanIntoStore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CommandLineScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_WalkOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_WalkAndJson)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_DuSummary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_NcduExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_GduNonInteractive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
  const int rounds = take_rounds(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  (void)kestova::scan_directory(tree(), kestova::CancelFlag(), [](kestova::ScanEvent) { return kestova::Status(); });
  print_load("before");
  RoundsReporter reporter;
  for (int round = 0; round < rounds; ++round) benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_summary();
  print_load("after");
  benchmark::Shutdown();
  return 0;
}
