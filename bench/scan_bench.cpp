// A whole local scan end to end: start_scan through the command layer → the scan worker → scans.db, on a
// generated tree of 200,000 entries, in entries per second. The same tree is measured by `du -s`, and by
// `ncdu -o` and `gdu --non-interactive` when they are installed, so the ratios show what storing every
// entry costs next to tools that keep their results elsewhere. Warm cache: the tree is walked once first.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "kestova/scanner.h"
#include "kestova/service.h"
#include "kestova/store/record_json.h"

#include "command_calls.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 2000;
constexpr int kFilesPerFolder = 99;  // 40 folders hold one file less
constexpr double kTreeEntries = 200001;  // 197,960 files, 2,000 + 40 folders and the root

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

using kestova::bench::call;
using kestova::bench::wait_until_idle;

void BM_LocalScanIntoStore(benchmark::State& bench) {
  const fs::path root = bench_folder() / "tree";
  std::uint64_t entries = 0;
  int run = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    const fs::path data = bench_folder() / ("data-" + std::to_string(run++));
    setenv("KESTOVA_DATA_DIR", data.c_str(), 1);
    kestova::ManagedState managed;
    if (!kestova::init_store(managed)) {
      bench.SkipWithError("set-up failed");
      return;
    }
    const std::string request = nlohmann::json{{"request", {{"kind", "local"}, {"root", root.string()}}}}.dump();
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
    entries = info.value("entries", 0ULL);
    if (info.value("status", "") != "completed") bench.SkipWithError("the scan did not complete");
    fs::remove_all(data);
    bench.ResumeTiming();
  }
  bench.counters["entries"] = static_cast<double>(entries);
  bench.counters["entries_per_second"] =
      benchmark::Counter(static_cast<double>(entries) * bench.iterations(), benchmark::Counter::kIsRate);
}

// Where the time goes: the walk alone, then the walk with each node converted and written as JSON; the
// rest of the end-to-end time is SQLite and the batch commits.
void walk(benchmark::State& bench, bool with_json) {
  const std::string root = (bench_folder() / "tree").string();
  std::uint64_t bytes = 0;
  const kestova::ScanEventSink sink = [&](kestova::ScanEvent event) {
    if (auto* node = std::get_if<kestova::NodeEvent>(&event); node && with_json) {
      bytes += kestova::node_info_to_json(kestova::node_info_from_node(node->node)).size();
    }
    return kestova::Status();
  };
  for (auto _ : bench) {
    if (!kestova::scan_directory(root, kestova::CancelFlag(), sink)) bench.SkipWithError("the walk failed");
  }
  benchmark::DoNotOptimize(bytes);
  bench.counters["entries_per_second"] =
      benchmark::Counter(kTreeEntries * bench.iterations(), benchmark::Counter::kIsRate);
}

void BM_WalkOnly(benchmark::State& bench) { walk(bench, false); }
void BM_WalkAndJson(benchmark::State& bench) { walk(bench, true); }

// Another tool over the same tree, with its output thrown away.
void run_tool(benchmark::State& bench, const std::string& tool, const std::string& arguments) {
  if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) {
    bench.SkipWithError((tool + " is not installed").c_str());
    return;
  }
  const std::string command = tool + " " + arguments + " '" + (bench_folder() / "tree").string() + "' >/dev/null 2>&1";
  for (auto _ : bench) {
    if (std::system(command.c_str()) != 0) bench.SkipWithError((tool + " failed").c_str());
  }
  bench.counters["entries_per_second"] =
      benchmark::Counter(kTreeEntries * bench.iterations(), benchmark::Counter::kIsRate);
}

void BM_DuSummary(benchmark::State& bench) { run_tool(bench, "du", "-s"); }
void BM_NcduExport(benchmark::State& bench) { run_tool(bench, "ncdu", "-o /dev/null"); }
void BM_GduNonInteractive(benchmark::State& bench) { run_tool(bench, "gdu", "--non-interactive"); }

}  // namespace

BENCHMARK(BM_DuSummary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WalkOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WalkAndJson)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LocalScanIntoStore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_NcduExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GduNonInteractive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
