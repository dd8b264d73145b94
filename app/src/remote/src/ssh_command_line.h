// The pieces of the ssh command of a remote scan: its argument list, the remote command (built from
// the embedded helpers alone, so no request field can reach the remote shell) and the bytes of its
// standard input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kestova/common/result.h"

namespace kestova {

// The remote command for "linux" or "windows".
std::string remote_command(const std::string& platform);

// The option naming our trusted-host file, quoted for ssh, with "%" doubled. Fails for a path that ssh would
// read differently from what it is.
Result<std::string> user_known_hosts_option(const std::string& known_hosts_path);

// The option naming the private key, quoted and with "%" doubled in the same way. Fails for a path that ssh
// would read differently from what it is.
Result<std::string> identity_file_option(const std::string& key_path);

struct SshTarget {
  std::string host;
  std::uint16_t port = 22;
  std::string username;
  std::optional<std::string> key_path;
  std::string platform;
};

// Every argument after the program path, each one its own entry; no shell ever sees them.
Result<std::vector<std::string>> ssh_scan_arguments(const SshTarget& target,
                                                    const std::string& known_hosts_path);

// The request line the helper reads: {"root":"..."} without white space and without its line feed, ASCII
// only (every other character as a \u escape, so no console code page on the far side can change it).
std::string scan_request_line(const std::string& root);

// Standard input of ssh without its final line feed: for Windows the helper's Base64 line first.
std::string session_input(const std::string& platform, const std::string& root);

}  // namespace kestova
