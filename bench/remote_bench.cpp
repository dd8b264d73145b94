// A remote scan through ssh to 127.0.0.1 against the local walk of the same warm tree of about 200,000
// entries, both into a sink that only counts. Target: the remote scan reaches at least half the local
// rate. Needs the private sshd of the remote tests:
//   bash app/src/remote/tests/with_sshd.sh build/bench/remote_bench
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
#include "kestova/remote/host_keys.h"
#include "kestova/remote/remote_session.h"
#include "kestova/scanner.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path g_folder;
std::uint64_t g_entries = 0;
double g_best_local_seconds = std::numeric_limits<double>::infinity();
double g_best_remote_seconds = std::numeric_limits<double>::infinity();

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

fs::path tree() { return g_folder / "tree"; }
fs::path known_hosts() { return g_folder / "known_hosts"; }

void generate_tree() {
  for (int folder = 0; folder < 200; ++folder) {
    const fs::path path = tree() / ("folder-" + std::to_string(folder));
    fs::create_directories(path);
    for (int file = 0; file < 1000; ++file) {
      std::ofstream(path / ("file-" + std::to_string(file) + ".txt"), std::ios::binary) << std::string(file % 300, 'r');
    }
  }
}

// A sink that keeps only the entry count of the last progress event.
kestova::ScanEventSink counting_sink(std::uint64_t& entries) {
  return [&entries](kestova::ScanEvent event) -> kestova::Status {
    if (auto* progress = std::get_if<kestova::ProgressEvent>(&event)) entries = progress->entries;
    return {};
  };
}

void record(benchmark::State& state, const kestova::Status& result, std::uint64_t entries, Clock::time_point start,
            double& best) {
  best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  if (!result) state.SkipWithError(result.error().c_str());
  g_entries = entries;
}

void BM_LocalScan(benchmark::State& state) {
  for (auto _ : state) {
    std::uint64_t entries = 0;
    const auto start = Clock::now();
    const kestova::Status result =
        kestova::scan_directory(tree().string(), kestova::CancelFlag(), counting_sink(entries));
    record(state, result, entries, start, g_best_local_seconds);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * g_entries));
}

void BM_RemoteScan(benchmark::State& state) {
  kestova::ScanRequest request;
  request.kind = "ssh";
  request.root = tree().string();
  request.host = "127.0.0.1";
  request.port = static_cast<std::uint16_t>(std::stoi(environment("KESTOVA_TEST_SSH_PORT")));
  request.username = environment("KESTOVA_TEST_SSH_USER");
  request.keyPath = environment("KESTOVA_TEST_SSH_KEY");
  for (auto _ : state) {
    std::uint64_t entries = 0;
    const auto start = Clock::now();
    const kestova::Status result =
        kestova::run_ssh_scan(request, known_hosts(), kestova::CancelFlag(), counting_sink(entries));
    record(state, result, entries, start, g_best_remote_seconds);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * g_entries));
}

BENCHMARK(BM_LocalScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RemoteScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

bool trust_test_host() {
  const auto port = static_cast<std::uint16_t>(std::stoi(environment("KESTOVA_TEST_SSH_PORT")));
  auto probe = kestova::probe_host_key("127.0.0.1", port, known_hosts());
  if (!probe) {
    std::fprintf(stderr, "probe failed: %s\n", probe.error().c_str());
    return false;
  }
  return static_cast<bool>(kestova::trust_host_key("127.0.0.1", port, probe->keyLine, known_hosts()));
}

}  // namespace

int main(int argc, char** argv) {
  kestova::prepare_process();
  benchmark::Initialize(&argc, argv);
  if (environment("KESTOVA_TEST_SSH_PORT").empty()) {
    std::fprintf(stderr, "run under app/src/remote/tests/with_sshd.sh\n");
    return 2;
  }
  g_folder = fs::temp_directory_path() / ("kestova-remote-bench-" + std::to_string(std::random_device()()));
  std::printf("generating the tree in %s ...\n", g_folder.c_str());
  generate_tree();
  // The test user on the far side reads the tree; the trusted-host file stays ours.
  fs::permissions(g_folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  std::system(("du -s '" + tree().string() + "' >/dev/null").c_str());  // warm the cache for both
  if (trust_test_host()) {
    benchmark::RunSpecifiedBenchmarks();
  }
  if (g_entries > 0 && g_best_local_seconds > 0 && g_best_remote_seconds > 0) {
    const double local_rate = g_entries / g_best_local_seconds;
    const double remote_rate = g_entries / g_best_remote_seconds;
    std::printf("entries: %llu\n", static_cast<unsigned long long>(g_entries));
    std::printf("local:  %.0f entries/s (best %.1f ms)\n", local_rate, g_best_local_seconds * 1e3);
    std::printf("remote: %.0f entries/s (best %.1f ms)\n", remote_rate, g_best_remote_seconds * 1e3);
    std::printf("remote rate / local rate: %.2f (target at least 0.50)\n", remote_rate / local_rate);
  }
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(g_folder, ignored);
  return 0;
}
