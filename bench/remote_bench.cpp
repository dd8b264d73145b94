// A remote scan over ssh to 127.0.0.1 against the local scan of the same warm tree of 200,001 entries, both end
// to end (start_scan through the command layer → the scan worker → scans.db), beside the Linux helper alone
// (python3 < request > file) and the helper's floor alone (bench/helper_floor.py: the same walk writing the
// same lines, ready-made, and nothing else), and an ssh session that runs `true`, the connection's fixed cost.
// Every round runs each of the five once, so the load of a shared machine falls on all alike; one untimed local
// scan and one untimed helper run come first.
// Prints best and mean of each, the ratios of the means, each one's spread (mean / best) and the load.
// Target: the remote mean at least 0.9× the local mean's speed; where the floor alone is too slow for that,
// the remote mean within 1.15× of the floor's. Each mean within 1.3× of its best.
// Needs the private sshd of the remote tests:
//   bash app/src/remote/tests/with_sshd.sh build/bench/remote_bench [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kestova/platform/process_setup.h"
#include "kestova/remote/helper_scripts.h"
#include "kestova/service.h"

#include "ssh_scans.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFolders = 2000;
constexpr int kFilesPerFolder = 99;  // 40 folders hold one file less: 200,001 entries with the root

fs::path g_folder;

fs::path tree() { return g_folder / "tree"; }

void generate_tree() {
  const std::string content(100, 'x');
  for (int d = 0; d < kFolders; ++d) {
    const fs::path dir = tree() / ("g" + std::to_string(d % 40)) / ("d" + std::to_string(d));
    fs::create_directories(dir);
    for (int f = 0; f < kFilesPerFolder - (d < 40 ? 1 : 0); ++f) {
      std::ofstream(dir / ("file-" + std::to_string(f) + ".dat")) << content.substr(0, f % 100);
    }
  }
}

using kestova::bench::environment;

double timed_scan(const nlohmann::json& request, int run) {
  return kestova::bench::timed_scan(request, g_folder / ("data-" + std::to_string(run)), 200001);
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Runs `command` through the shell and answers its seconds, or a negative number when it failed.
double timed_command(const std::string& command) {
  const auto start = Clock::now();
  const int status = std::system(command.c_str());
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (status != 0) {
    std::fprintf(stderr, "failed (%d): %s\n", status, command.c_str());
    return -1;
  }
  return seconds;
}

// The embedded Linux helper, run here as the remote shell would, with its request line on standard input.
double timed_helper() {
  return timed_command("/usr/bin/python3 " + quoted(g_folder / "helper.py") + " < " +
                       quoted(g_folder / "request") + " > " + quoted(g_folder / "helper-lines"));
}

// The floor writes the lines of the helper's untimed run.
double timed_floor() {
  return timed_command("/usr/bin/python3 " + quoted(fs::path(KESTOVA_BENCH_DIR) / "helper_floor.py") + " " +
                       quoted(g_folder / "lines") + " " + quoted(tree()) + " > " + quoted(g_folder / "floor-lines"));
}

// An ssh session that runs nothing on the far side: the connection's own cost, which the remote scan pays
// before its first line and the local scan never does.
double timed_connect() {
  return timed_command("/usr/bin/ssh -F none -T -o BatchMode=yes -o StrictHostKeyChecking=no "
                       "-o UserKnownHostsFile=/dev/null -o GlobalKnownHostsFile=/dev/null -o LogLevel=ERROR "
                       "-o IdentitiesOnly=yes -o " +
                       quoted(fs::path("IdentityFile=" + environment("KESTOVA_TEST_SSH_KEY"))) + " -p " +
                       environment("KESTOVA_TEST_SSH_PORT") + " -l " + quoted(fs::path(environment("KESTOVA_TEST_SSH_USER"))) +
                       " 127.0.0.1 true < /dev/null");
}

bool prepare_helper_runs() {
  std::ofstream(g_folder / "helper.py", std::ios::binary) << kestova::linux_helper_script();
  std::ofstream(g_folder / "request", std::ios::binary) << nlohmann::json{{"root", tree().string()}}.dump() << '\n';
  if (timed_helper() < 0) return false;
  std::error_code error;
  fs::rename(g_folder / "helper-lines", g_folder / "lines", error);
  return !error;
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

struct Figures {
  double best = 0;
  double mean = 0;
};

Figures figures_of(const std::vector<double>& seconds) {
  return {*std::min_element(seconds.begin(), seconds.end()),
          std::accumulate(seconds.begin(), seconds.end(), 0.0) / static_cast<double>(seconds.size())};
}

void print_runs(const char* label, const std::vector<double>& seconds) {
  const Figures f = figures_of(seconds);
  std::printf("%-7s", label);
  for (double s : seconds) std::printf(" %6.2f", s);
  std::printf(" s | best %.2f s, mean %.2f s, %.0f entries/s, spread (mean/best) %.2f\n", f.best, f.mean,
              200001 / f.mean, f.mean / f.best);
}

}  // namespace

int main(int argc, char** argv) {
  kestova::prepare_process();
  if (!kestova::bench::under_private_sshd()) return 2;
  const int runs = std::max(3, argc > 1 ? std::atoi(argv[1]) : 3);
  g_folder = fs::temp_directory_path() / ("kestova-remote-bench-" + std::to_string(std::random_device()()));
  std::printf("generating 200,001 entries in %s ...\n", g_folder.c_str());
  generate_tree();
  kestova::bench::share_with_test_account(g_folder);
  const nlohmann::json local = {{"kind", "local"}, {"root", tree().string()}};
  // One untimed local scan warms the caches (tree, database code paths) for all; the untimed helper run
  // writes the lines the floor writes.
  if (timed_scan(local, -1) < 0 || !prepare_helper_runs()) return 1;
  std::printf("load before: %s\n", load_average().c_str());
  std::vector<double> local_seconds, remote_seconds, helper_seconds, floor_seconds, connect_seconds;
  int status = 0;
  for (int run = 0; run < runs && status == 0; ++run) {
    const double l = timed_scan(local, 2 * run);
    const double r = timed_scan(kestova::bench::ssh_request(tree(), "linux"), 2 * run + 1);
    const double h = timed_helper();
    const double f = timed_floor();
    const double c = timed_connect();
    if (l < 0 || r < 0 || h < 0 || f < 0 || c < 0) status = 1;
    local_seconds.push_back(l);
    remote_seconds.push_back(r);
    helper_seconds.push_back(h);
    floor_seconds.push_back(f);
    connect_seconds.push_back(c);
    std::printf("round %d: local %.2f s, remote %.2f s, helper %.2f s, floor %.2f s, ssh connect %.2f s (load %s)\n",
                run + 1, l, r, h, f, c, load_average().c_str());
    std::fflush(stdout);
  }
  if (status == 0) {
    print_runs("local", local_seconds);
    print_runs("remote", remote_seconds);
    print_runs("helper", helper_seconds);
    print_runs("floor", floor_seconds);
    const Figures l = figures_of(local_seconds), r = figures_of(remote_seconds), h = figures_of(helper_seconds),
                  f = figures_of(floor_seconds), c = figures_of(connect_seconds);
    std::printf("remote speed / local speed (means): %.2f (target at least 0.90)\n", l.mean / r.mean);
    std::printf("remote time / floor time (means): %.2f (the target where the floor is slower than %.2f s: at most "
                "1.15)\n",
                r.mean / f.mean, l.mean / 0.9);
    std::printf("helper time / floor time (means): %.2f\n", h.mean / f.mean);
    std::printf("ssh connection alone: best %.2f s, mean %.2f s; remote time less it / local time (means): %.2f\n",
                c.best, c.mean, (r.mean - c.mean) / l.mean);
    std::printf("spread, mean / best: local %.2f, remote %.2f, helper %.2f, floor %.2f (target at most 1.30)\n",
                l.mean / l.best, r.mean / r.best, h.mean / h.best, f.mean / f.best);
    std::printf("load after: %s\n", load_average().c_str());
  }
  std::error_code ignored;
  fs::remove_all(g_folder, ignored);
  return status;
}
