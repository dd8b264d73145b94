// What a test may change in a remote scan, and nothing the shipped program sets: the program started as
// ssh (a stand-in that prints chosen lines) and the stall limit (shorter, so a stall test ends quickly).
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "kestova/remote/remote_session.h"

namespace kestova {

struct SessionSeams {
  std::optional<std::string> ssh_program;  // absent: the fixed OpenSSH path
  std::chrono::milliseconds stall_limit = kRemoteStallLimit;
};

Status run_ssh_scan_with(const ScanRequest& request, const std::filesystem::path& known_hosts,
                         const CancelFlag& cancel, const ScanEventSink& sink, const SessionSeams& seams);

Status run_remote_session_with(ContainedChild child, std::string input, std::optional<std::string> key_path,
                               const CancelFlag& cancel, const ScanEventSink& sink,
                               std::chrono::milliseconds stall_limit);

}  // namespace kestova
