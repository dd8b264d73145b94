// Remote scans through the command layer against the private sshd of the remote tests, for the benchmarks:
// the data folder's trust in that sshd, the request, and one timed scan.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "kestova/service.h"

#include "command_calls.h"

namespace kestova::bench {

inline std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// True under with_sshd.sh; otherwise says how to run.
inline bool under_private_sshd() {
  if (!environment("KESTOVA_TEST_SSH_PORT").empty()) return true;
  std::fprintf(stderr, "run under app/src/remote/tests/with_sshd.sh\n");
  return false;
}

// Lets the test account on the far side read the tree below `folder`; what it holds stays ours to write.
inline void share_with_test_account(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

inline nlohmann::json ssh_request(const std::filesystem::path& root, const std::string& platform) {
  return {{"kind", "ssh"},
          {"root", root.string()},
          {"host", "127.0.0.1"},
          {"port", std::stoi(environment("KESTOVA_TEST_SSH_PORT"))},
          {"username", environment("KESTOVA_TEST_SSH_USER")},
          {"keyPath", environment("KESTOVA_TEST_SSH_KEY")},
          {"platform", platform}};
}

// Trusts the private sshd's key in the data folder's trusted-host file, as the page does.
inline bool trust_test_host(const ManagedState& managed) {
  const nlohmann::json target = {{"host", "127.0.0.1"}, {"port", std::stoi(environment("KESTOVA_TEST_SSH_PORT"))}};
  const CommandAnswer probed = call(managed, "probe_host", target.dump());
  if (!probed.ok) {
    std::fprintf(stderr, "probe_host failed: %s\n", probed.json.c_str());
    return false;
  }
  nlohmann::json trust = target;
  trust["keyLine"] = nlohmann::json::parse(probed.json)["keyLine"];
  const CommandAnswer trusted = call(managed, "trust_host", trust.dump());
  if (!trusted.ok) std::fprintf(stderr, "trust_host failed: %s\n", trusted.json.c_str());
  return trusted.ok;
}

// One scan in the fresh data folder `data`, timed from start_scan to the worker's end, then the folder
// removed. Answers the seconds, or a negative number when the scan did not complete with `entries` entries.
inline double timed_scan(const nlohmann::json& request, const std::filesystem::path& data, std::uint64_t entries) {
  using Clock = std::chrono::steady_clock;
  setenv("KESTOVA_DATA_DIR", data.c_str(), 1);
  ManagedState managed;
  if (!init_store(managed) || (request["kind"] == "ssh" && !trust_test_host(managed))) return -1;
  const std::string arguments = nlohmann::json{{"request", request}}.dump();

  const auto start = Clock::now();
  const CommandAnswer started = call(managed, "start_scan", arguments);
  if (started.ok) wait_until_idle(*managed.get());
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  if (!started.ok) {
    std::fprintf(stderr, "start_scan failed: %s\n", started.json.c_str());
    return -1;
  }
  const std::string id = nlohmann::json::parse(started.json)["id"];
  const auto info = nlohmann::json::parse(call(managed, "get_scan", nlohmann::json{{"scanId", id}}.dump()).json);
  std::error_code ignored;
  std::filesystem::remove_all(data, ignored);
  if (info.value("status", "") != "completed" || info.value("entries", 0ULL) != entries) {
    std::fprintf(stderr, "the scan did not complete: %s\n", info.dump().c_str());
    return -1;
  }
  return seconds;
}

}  // namespace kestova::bench
