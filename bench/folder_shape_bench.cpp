// Whether a folder's shape decides the scan's speed. Side by side in every round, warm cache:
// - a scan through the command layer (start_scan to the end of the worker, fresh data folder) of 200,000
//   files in one folder, and of the same files (same names and sizes) spread over 200 folders;
// - the spread tree's own rows written once: its final node rows, in id order, with the exact schema and
//   upsert, kept prepared, in one transaction on a fresh store with the engine's default settings;
// - `ncdu -0 -x -o /dev/null` over both trees, when installed.
// The summary gives the means and the ratios the scan's speed is judged by: one folder against spread
// (target 1.5x or less) and spread against its rows written once (target 1.2x or less). Each scan is
// watched as the page watches it (the root folder's first page of children and the scan's record, polled
// every 100 ms): the longest time in which neither changed shows how far apart the commits came, the
// slowest page what a reader waited beside the writer.
//
// --memory scans a tree of about 2,000,000 entries (a folder of 1,000,000 files beside 1,000 folders of
// 1,000 files) once and reports the process's peak resident memory, the engine's peak heap and the largest
// journal (-wal file) seen while the scan ran. --rounds=N (3 by default) sets the number of rounds.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "kestova/scanner.h"
#include "kestova/service.h"
#include "kestova/store/database.h"
#include "kestova/store/kept_statements.h"
#include "kestova/store/record_json.h"

#include "../app/src/store/src/statements.h"
#include "command_calls.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 200'000;
constexpr int kSpreadFolders = 200;
constexpr std::string_view kFloorScanId = "00000000-0000-4000-8000-000000000000";

const fs::path& bench_folder() {
  static const fs::path folder = fs::temp_directory_path() / "kestova-folder-shape-bench";
  return folder;
}

// A size spread over several orders of magnitude, so that a folder's children enter its size orders at
// scattered places, as real files do.
std::uintmax_t size_of(int file) {
  const std::uint64_t x = static_cast<std::uint64_t>(file) * 6364136223846793005ull + 1442695040888963407ull;
  return (x >> 33) % (1ull << ((x >> 20) % 24));
}

// Files are sparse (one in four holds a byte), so their sizes cost no disk space and allocated sizes vary.
void make_file(const fs::path& path, int file) {
  {
    std::ofstream out(path);
    if (file % 4 == 0) out << 'x';
  }
  fs::resize_file(path, std::max<std::uintmax_t>(size_of(file), file % 4 == 0 ? 1 : 0));
}

// Builds `name` once; a finished tree is marked and kept for later runs.
fs::path tree(const std::string& name, const std::function<void(const fs::path&)>& build) {
  const fs::path root = bench_folder() / name;
  const fs::path done = bench_folder() / (name + ".done");
  if (fs::exists(done)) return root;
  fs::remove_all(root);
  fs::create_directories(root);
  std::printf("building %s ...\n", root.c_str());
  std::fflush(stdout);
  build(root);
  std::ofstream(done) << "ok\n";
  return root;
}

std::string file_name(int file) { return "file-" + std::to_string(file) + ".dat"; }

fs::path one_folder_tree() {
  return tree("one-folder", [](const fs::path& root) {
    for (int f = 0; f < kFiles; ++f) make_file(root / file_name(f), f);
  });
}

fs::path spread_tree() {
  return tree("spread", [](const fs::path& root) {
    for (int d = 0; d < kSpreadFolders; ++d) fs::create_directory(root / ("d" + std::to_string(d)));
    for (int f = 0; f < kFiles; ++f) make_file(root / ("d" + std::to_string(f % kSpreadFolders)) / file_name(f), f);
  });
}

fs::path memory_tree() {
  return tree("two-million", [](const fs::path& root) {
    fs::create_directory(root / "big");
    for (int f = 0; f < 1'000'000; ++f) make_file(root / "big" / file_name(f), f);
    for (int d = 0; d < 1000; ++d) {
      const fs::path folder = root / ("d" + std::to_string(d));
      fs::create_directory(folder);
      for (int f = 0; f < 1000; ++f) make_file(folder / file_name(f), d * 1000 + f);
    }
  });
}

fs::path fresh_data_folder() {
  const fs::path data = bench_folder() / "data";
  fs::remove_all(data);
  fs::create_directories(data);
  return data;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// What a page polling the scan saw: the longest time between two changes of the scan's entries or of its
// root folder's child count (so between two commits), and the slowest page of the root folder's children.
struct Watched {
  double longest_gap = 0;
  double slowest_page = 0;
};

constexpr auto kWatchPause = std::chrono::milliseconds(100);

// Polls like the page, every kWatchPause, until `running` is cleared.
Watched watch_scan(const kestova::ManagedState& managed, const std::string& id, const std::atomic<bool>& running) {
  Watched watched;
  const std::string scan = nlohmann::json{{"scanId", id}}.dump();
  const std::string page = nlohmann::json{{"scanId", id}, {"nodeId", 0}, {"search", ""}, {"offset", 0},
                                          {"limit", 100}, {"metric", "logical"}}
                               .dump();
  std::string last_seen;
  Clock::time_point last_change = Clock::now();
  while (running) {
    const Clock::time_point asked = Clock::now();
    const kestova::CommandAnswer children = kestova::bench::call(managed, "browse", page);
    watched.slowest_page = std::max(watched.slowest_page, seconds_since(asked));
    const kestova::CommandAnswer info = kestova::bench::call(managed, "get_scan", scan);
    if (children.ok && info.ok) {
      const std::string seen = std::to_string(nlohmann::json::parse(children.json).value("totalChildren", 0)) + "/" +
                               std::to_string(nlohmann::json::parse(info.json).value("entries", 0));
      if (seen != last_seen) {
        if (!last_seen.empty()) watched.longest_gap = std::max(watched.longest_gap, seconds_since(last_change));
        last_seen = seen;
        last_change = Clock::now();
      }
    }
    std::this_thread::sleep_for(kWatchPause);
  }
  return watched;
}

struct Scanned {
  double seconds = 0;
  Watched watched;
};

// One scan through the command layer into a fresh data folder, watched as the page would; `beside` runs
// beside it until it ends.
Scanned scan_through_program(const fs::path& root, const std::function<void()>& beside = {}) {
  const fs::path data = fresh_data_folder();
  setenv("KESTOVA_DATA_DIR", data.c_str(), 1);
  kestova::ManagedState managed;
  if (!kestova::init_store(managed)) {
    std::fprintf(stderr, "set-up failed\n");
    std::exit(1);
  }
  const std::string request = nlohmann::json{{"request", {{"kind", "local"}, {"root", root.string()}}}}.dump();
  std::atomic<bool> running{true};
  std::thread sampler;
  if (beside) {
    sampler = std::thread([&] {
      while (running) beside();
    });
  }
  const Clock::time_point start = Clock::now();
  const kestova::CommandAnswer started = kestova::bench::call(managed, "start_scan", request);
  if (!started.ok) {
    std::fprintf(stderr, "%s\n", started.json.c_str());
    std::exit(1);
  }
  const std::string id = nlohmann::json::parse(started.json)["id"];
  Scanned scanned;
  std::thread watcher([&] { scanned.watched = watch_scan(managed, id, running); });
  kestova::bench::wait_until_idle(*managed.get());
  scanned.seconds = seconds_since(start);
  running = false;
  watcher.join();
  if (sampler.joinable()) sampler.join();
  const auto info =
      nlohmann::json::parse(kestova::bench::call(managed, "get_scan", nlohmann::json{{"scanId", id}}.dump()).json);
  if (info.value("status", "") != "completed") {
    std::fprintf(stderr, "the scan of %s did not complete\n", root.c_str());
    std::exit(1);
  }
  return scanned;
}

// The tree's final node rows, in id order, each with its texts already built.
std::vector<kestova::NodeInfo> final_rows(const fs::path& root) {
  std::map<std::int64_t, kestova::NodeInfo> rows;
  (void)kestova::scan_directory(root.string(), kestova::CancelFlag(), [&](kestova::ScanEvent event) {
    if (const auto* node = std::get_if<kestova::NodeEvent>(&event)) {
      kestova::NodeInfo info = kestova::node_info_from_node(node->node);
      rows[info.id] = std::move(info);
    }
    return kestova::Status();
  });
  std::vector<kestova::NodeInfo> ordered;
  ordered.reserve(rows.size());
  for (auto& [id, info] : rows) ordered.push_back(std::move(info));
  return ordered;
}

void check(const kestova::Status& status) {
  if (!status) {
    std::fprintf(stderr, "%s\n", status.error().c_str());
    std::exit(1);
  }
}

// The rows written once, in one transaction, on a fresh store with the engine's defaults.
double write_rows_once(const std::vector<kestova::NodeInfo>& rows) {
  const std::string db_path = (fresh_data_folder() / "scans.db").string();
  {
    auto schema = kestova::open_store(db_path);
    if (!schema) check(kestova::make_error(schema.error()));
    check(kestova::apply_schema(*schema));
  }
  const Clock::time_point start = Clock::now();
  auto connection = kestova::open_store(db_path);
  if (!connection) check(kestova::make_error(connection.error()));
  auto kept = kestova::keep_scan_statements(*connection);
  if (!kept) check(kestova::make_error(kept.error()));
  check(kestova::execute_batch(*connection, kestova::kBeginImmediate));
  for (const kestova::NodeInfo& row : rows) check(kestova::save_node(*kept, kFloorScanId, row));
  check(kestova::execute_batch(*connection, kestova::kCommit));
  return seconds_since(start);
}

bool ncdu_installed() { return std::system("command -v ncdu >/dev/null 2>&1") == 0; }

double ncdu_export(const fs::path& root) {
  const Clock::time_point start = Clock::now();
  if (std::system(("ncdu -0 -x -o /dev/null '" + root.string() + "' >/dev/null 2>&1").c_str()) != 0) {
    std::fprintf(stderr, "ncdu failed\n");
    std::exit(1);
  }
  return seconds_since(start);
}

void print_load(const char* when) {
  std::ifstream load("/proc/loadavg");
  std::string one, five, fifteen;
  load >> one >> five >> fifteen;
  std::printf("load average %s: %s %s %s\n", when, one.c_str(), five.c_str(), fifteen.c_str());
}

double mean(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

void run_rounds(int rounds) {
  const fs::path one = one_folder_tree();
  const fs::path spread = spread_tree();
  const std::vector<kestova::NodeInfo> spread_rows = final_rows(spread);  // also warms the cache
  (void)final_rows(one);
  const bool ncdu = ncdu_installed();
  std::map<std::string, std::vector<double>> seconds;
  std::map<std::string, double> longest_gap, slowest_page;
  print_load("before");
  for (int round = 0; round < rounds; ++round) {
    for (const auto& [name, root] : {std::pair{"one folder", one}, std::pair{"spread", spread}}) {
      const Scanned scanned = scan_through_program(root);
      seconds["scan, " + std::string(name)].push_back(scanned.seconds);
      longest_gap[name] = std::max(longest_gap[name], scanned.watched.longest_gap);
      slowest_page[name] = std::max(slowest_page[name], scanned.watched.slowest_page);
    }
    seconds["spread rows written once"].push_back(write_rows_once(spread_rows));
    if (ncdu) {
      seconds["ncdu, one folder"].push_back(ncdu_export(one));
      seconds["ncdu, spread"].push_back(ncdu_export(spread));
    }
    std::printf("round %d:", round + 1);
    for (const auto& [name, times] : seconds) std::printf("  %s %.2f s;", name.c_str(), times.back());
    std::printf("\n");
    std::fflush(stdout);
  }
  print_load("after");
  std::printf("\n%-28s %9s\n", "mean of the rounds", "seconds");
  for (const auto& [name, times] : seconds) std::printf("%-28s %9.3f\n", name.c_str(), mean(times));
  const auto ratio = [&](const char* label, const char* a, const char* b) {
    if (seconds.count(a) && seconds.count(b)) std::printf("%-44s %6.2fx\n", label, mean(seconds[a]) / mean(seconds[b]));
  };
  std::printf("\n");
  ratio("one folder / spread (target <= 1.5x)", "scan, one folder", "scan, spread");
  ratio("spread / its rows written once (target <= 1.2x)", "scan, spread", "spread rows written once");
  ratio("one folder / ncdu over it", "scan, one folder", "ncdu, one folder");
  std::printf("\nwhat the page saw (polled every %lld ms), longest time between commits / slowest page:\n",
              static_cast<long long>(kWatchPause.count()));
  for (const auto& [name, gap] : longest_gap) {
    std::printf("  %-12s %6.2f s / %6.3f s\n", name.c_str(), gap, slowest_page[name]);
  }
}

std::uintmax_t file_size_or_zero(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

void run_memory() {
  const fs::path root = memory_tree();
  (void)kestova::scan_directory(root.string(), kestova::CancelFlag(), [](kestova::ScanEvent) { return kestova::Status(); });
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  sqlite3_int64 current = 0, peak = 0;
  sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &current, &peak, 1);
  std::uintmax_t largest_wal = 0;
  const fs::path wal = bench_folder() / "data" / "scans.db-wal";
  const Scanned scanned = scan_through_program(root, [&] {
    largest_wal = std::max(largest_wal, file_size_or_zero(wal));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &current, &peak, 0);
  std::printf("scan of %s: %.1f s; longest time between commits %.2f s, slowest page %.3f s\n", root.c_str(),
              scanned.seconds, scanned.watched.longest_gap, scanned.watched.slowest_page);
  std::printf("peak resident memory: %.1f MB (%.1f MB before the scan)\n", after.ru_maxrss / 1024.0,
              before.ru_maxrss / 1024.0);
  std::printf("engine heap at its peak: %.1f MB\n", static_cast<double>(peak) / (1024.0 * 1024.0));
  std::printf("largest journal seen: %.1f MB; after the scan: %.1f MB; database: %.1f MB\n",
              static_cast<double>(largest_wal) / (1024.0 * 1024.0),
              static_cast<double>(file_size_or_zero(wal)) / (1024.0 * 1024.0),
              static_cast<double>(file_size_or_zero(bench_folder() / "data" / "scans.db")) / (1024.0 * 1024.0));
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  bool memory = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--rounds=", 0) == 0) {
      rounds = std::max(1, std::atoi(argument.c_str() + 9));
    } else if (argument == "--memory") {
      memory = true;
    } else {
      std::fprintf(stderr, "usage: %s [--rounds=N] [--memory]\n", argv[0]);
      return 2;
    }
  }
  if (memory) {
    run_memory();
  } else {
    run_rounds(rounds);
  }
  fs::remove_all(bench_folder() / "data");
  return 0;
}
