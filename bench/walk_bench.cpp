// The local walk against `du -s` on the same warm tree of about 200,000 entries: nested project folders
// of small files and three large directories of 12,000 files each. The walk should take at most 1.3
// times as long as `du -s`. Generates the tree once per run in a temporary folder and removes it after.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>

#include "kestova/platform/process_setup.h"
#include "kestova/scanner.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path g_tree;
// Entry count of the latest walk. BM_DuSummarize uses it as its own item count, so the walk has to
// be registered, and so run, first.
std::uint64_t g_entries = 0;
// Both bests start at infinity so that the first measurement replaces them. They are globals
// because the library may call a benchmark function several times while it settles on an iteration
// count, and the best is kept over those calls.
double g_best_walk_seconds = std::numeric_limits<double>::infinity();
double g_best_du_seconds = std::numeric_limits<double>::infinity();

void write_file(const fs::path& path, std::minstd_rand& random) {
  // 0 to 599 bytes, so a few files are empty.
  const std::size_t bytes = random() % 600;
  std::ofstream(path, std::ios::binary) << std::string(bytes, 'w');
  // Now and then a large file; sparse, so that generating the tree stays quick.
  if (random() % 100 == 0) fs::resize_file(path, 64 << 10);
}

void generate_tree(const fs::path& root) {
  // The fixed seed gives the same sizes and the same large files in each run. One sequence runs on
  // from file to file, so reordering the loops changes the tree's contents.
  std::minstd_rand random(12345);
  for (int big = 0; big < 3; ++big) {
    const fs::path folder = root / ("big-" + std::to_string(big));
    fs::create_directories(folder);
    for (int i = 0; i < 12000; ++i) write_file(folder / ("item-" + std::to_string(i) + ".dat"), random);
  }
  // 40 projects × 8 modules × (8 parts × 60 + 5 notes) make 155,200 files; with the 36,000 above,
  // 2,923 folders and 40 links that is 194,163 entries below the root.
  for (int project = 0; project < 40; ++project) {
    const fs::path top = root / ("project-" + std::to_string(project));
    for (int module = 0; module < 8; ++module) {
      const fs::path middle = top / ("module-" + std::to_string(module));
      for (int part = 0; part < 8; ++part) {
        const fs::path leaf = middle / ("part-" + std::to_string(part));
        // Also makes the module and project folders above the leaf, which the notes and the link
        // below rely on.
        fs::create_directories(leaf);
        for (int i = 0; i < 60; ++i) write_file(leaf / ("source-" + std::to_string(i) + ".txt"), random);
      }
      for (int i = 0; i < 5; ++i) write_file(middle / ("notes-" + std::to_string(i) + ".md"), random);
    }
    // The target is relative to the link's own folder. du -s counts the link itself and does not
    // descend through it.
    fs::create_directory_symlink("module-0", top / "current");
  }
}

void BM_ScanDirectory(benchmark::State& state) {
  for (auto _ : state) {
    std::uint64_t entries = 0;
    const auto start = Clock::now();
    // Each progress event overwrites the count, so the last one received stands; other events are
    // ignored. Returning {} reports success to the walk.
    const kestova::ScanEventSink counting_sink = [&](kestova::ScanEvent event) -> kestova::Status {
      if (auto* progress = std::get_if<kestova::ProgressEvent>(&event)) entries = progress->entries;
      return {};
    };
    kestova::Status result = kestova::scan_directory(g_tree.string(), kestova::CancelFlag(), counting_sink);
    g_best_walk_seconds = std::min(g_best_walk_seconds, std::chrono::duration<double>(Clock::now() - start).count());
    if (!result) state.SkipWithError(result.error().c_str());
    g_entries = entries;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * g_entries));
}

void BM_DuSummarize(benchmark::State& state) {
  const std::string command = "du -s '" + g_tree.string() + "' >/dev/null";
  for (auto _ : state) {
    const auto start = Clock::now();
    // The measured time includes starting the shell as well as du.
    if (std::system(command.c_str()) != 0) state.SkipWithError("du -s failed");
    g_best_du_seconds = std::min(g_best_du_seconds, std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * g_entries));
}

// Wall time is compared because du works in a child process, whose CPU time would not show in this
// one's.
BENCHMARK(BM_ScanDirectory)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DuSummarize)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  kestova::prepare_process();
  benchmark::Initialize(&argc, argv);
  g_tree = fs::temp_directory_path() / ("kestova-walk-bench-" + std::to_string(std::random_device()()));
  std::printf("generating the tree in %s ...\n", g_tree.c_str());
  generate_tree(g_tree);
  // Warm the cache for both contenders before anything is timed.
  std::system(("du -s '" + g_tree.string() + "' >/dev/null").c_str());
  benchmark::RunSpecifiedBenchmarks();
  if (g_entries > 0 && g_best_walk_seconds > 0 && g_best_du_seconds > 0) {
    std::printf("entries: %llu\n", static_cast<unsigned long long>(g_entries));
    std::printf("walk:  %.0f entries/s (best %.1f ms)\n", g_entries / g_best_walk_seconds, g_best_walk_seconds * 1e3);
    std::printf("du -s: %.0f entries/s (best %.1f ms)\n", g_entries / g_best_du_seconds, g_best_du_seconds * 1e3);
    std::printf("walk time / du -s time: %.2f (target at most 1.30)\n", g_best_walk_seconds / g_best_du_seconds);
  }
  benchmark::Shutdown();
  // With an error_code a failed removal does not throw, and the exit code stays 0.
  std::error_code ignored;
  fs::remove_all(g_tree, ignored);
  return 0;
}
