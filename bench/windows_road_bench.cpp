// The Windows road against the Linux road: one warm tree of 212,002 entries scanned over ssh to 127.0.0.1
// end to end (start_scan through the command layer → the scan worker → scans.db), once with platform
// "windows" (the Windows helper under pwsh, through the test account's powershell.exe) and once with platform
// "linux" (the Linux helper under python3), side by side in every round, so the load of a shared machine falls
// on both alike. One untimed scan of each comes first.
// Prints each road's runs, best and mean, and the ratio of the means. Target: the Windows mean at most 2× the
// Linux mean.
// Needs pwsh and the private sshd of the remote tests:
//   bash app/src/remote/tests/with_sshd.sh build/bench/windows_road_bench [ROUNDS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "kestova/platform/process_setup.h"

#include "ssh_scans.h"

namespace {

namespace fs = std::filesystem;

// 40 groups of 50 folders; 39 folders hold one file less: 1 + 40 + 2,000 + 209,961 = 212,002 entries.
constexpr int kGroups = 40;
constexpr int kFolders = 2000;
constexpr int kFilesPerFolder = 105;
constexpr std::uint64_t kEntries = 212002;

fs::path g_folder;

fs::path tree() { return g_folder / "tree"; }

void generate_tree() {
  const std::string content(100, 'x');
  for (int d = 0; d < kFolders; ++d) {
    const fs::path dir = tree() / ("g" + std::to_string(d % kGroups)) / ("d" + std::to_string(d));
    fs::create_directories(dir);
    for (int f = 0; f < kFilesPerFolder - (d < 39 ? 1 : 0); ++f) {
      std::ofstream(dir / ("file-" + std::to_string(f) + ".dat")) << content.substr(0, f % 100);
    }
  }
}

double timed_scan(const char* platform, int run) {
  return kestova::bench::timed_scan(kestova::bench::ssh_request(tree(), platform),
                                    g_folder / ("data-" + std::string(platform) + "-" + std::to_string(run)), kEntries);
}

struct Figures {
  double best = 0;
  double mean = 0;
};

Figures print_runs(const char* label, const std::vector<double>& seconds) {
  const Figures f = {*std::min_element(seconds.begin(), seconds.end()),
                     std::accumulate(seconds.begin(), seconds.end(), 0.0) / static_cast<double>(seconds.size())};
  std::printf("%-8s", label);
  for (double s : seconds) std::printf(" %6.2f", s);
  std::printf(" s | best %.2f s, mean %.2f s, %.0f entries/s\n", f.best, f.mean, kEntries / f.mean);
  return f;
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
  kestova::prepare_process();
  if (!kestova::bench::under_private_sshd()) return 2;
  const int runs = std::max(1, argc > 1 ? std::atoi(argv[1]) : 3);
  g_folder = fs::temp_directory_path() / ("kestova-windows-bench-" + std::to_string(std::random_device()()));
  std::printf("generating 212,002 entries in %s ...\n", g_folder.c_str());
  generate_tree();
  kestova::bench::share_with_test_account(g_folder);
  int status = timed_scan("linux", -1) < 0 || timed_scan("windows", -1) < 0 ? 1 : 0;
  std::vector<double> windows_seconds, linux_seconds;
  for (int run = 0; run < runs && status == 0; ++run) {
    const double w = timed_scan("windows", run);
    const double l = timed_scan("linux", run);
    if (w < 0 || l < 0) status = 1;
    windows_seconds.push_back(w);
    linux_seconds.push_back(l);
    std::printf("round %d: windows %.2f s, linux %.2f s (load %s)\n", run + 1, w, l, load_average().c_str());
    std::fflush(stdout);
  }
  if (status == 0) {
    const Figures w = print_runs("windows", windows_seconds);
    const Figures l = print_runs("linux", linux_seconds);
    std::printf("windows time / linux time (means): %.2f (target at most 2.00)\n", w.mean / l.mean);
  }
  std::error_code ignored;
  fs::remove_all(g_folder, ignored);
  return status;
}
