/*
 * Asks a host for its SSH keys with ssh-keyscan and picks the one to show or use. probe_host_key
 * validates the address, reads the keys already trusted for it, scans, and lets choose_host_key
 * weigh the two lists. The result carries the known_hosts line, its fingerprint and whether the
 * key was already trusted; nothing is written to the file here.
 */
#include <algorithm>

#include "host_key_choice.h"
#include "kestova/common/utf8.h"
#include "kestova/remote/host_keys.h"
#include "kestova/remote/process_runner.h"
#include "unicode_text.h"

namespace kestova {
namespace {

// Lower ranks are preferred when sorting.
int algorithm_rank(const HostKey& key) {
  if (key.algorithm == "ssh-ed25519") return 0;
  if (key.algorithm == "ssh-rsa") return 2;
  return 1;  // the ECDSA curves
}

bool is_blank(std::string_view line) { return split_at_white_space(line).empty(); }

// The keys in ssh-keyscan's output, in the order the host sent them.
Result<std::vector<HostKey>> parse_scanned_keys(std::string_view output, std::string_view pattern) {
  std::vector<HostKey> keys;
  while (!output.empty()) {  // bounded by the runner's output cap
    const std::string_view line = take_line(output);
    if (line.starts_with('#') || is_blank(line)) continue;
    auto key = parse_host_key_line(line, pattern);
    // One unreadable line fails the whole scan rather than being skipped.
    if (!key) return std::move(key).take_error();
    keys.push_back(std::move(key).value());
  }
  return keys;
}

}  // namespace

// `offered` must not be empty when `trusted` is, because its front is then taken unchecked;
// probe_host_key tests for that first.
Result<ChosenHostKey> choose_host_key(std::vector<HostKey> offered, const std::vector<HostKey>& trusted) {
  // Stable, so keys of equal rank, such as two ECDSA curves, stay in the order the host sent them.
  std::stable_sort(offered.begin(), offered.end(),
                   [](const HostKey& a, const HostKey& b) { return algorithm_rank(a) < algorithm_rank(b); });
  if (trusted.empty()) return ChosenHostKey{std::move(offered.front()), false};
  // Any trusted key will do, not just the best ranked: if only the RSA key is known and the host
  // offers Ed25519 and RSA, RSA is chosen as trusted.
  for (auto& key : offered)
    if (std::find(trusted.begin(), trusted.end(), key) != trusted.end()) return ChosenHostKey{std::move(key), true};
  return make_error(
      "The SSH host key has changed. Connection refused. Verify the change with the device administrator and remove "
      "the old entry from Kestova's known_hosts file only after verification.");
}

Result<HostProbe> probe_host_key(std::string_view host, std::uint16_t port, const std::filesystem::path& known_hosts) {
  if (auto valid = validate_host_port(host, port); !valid) return std::move(valid).take_error();
  const std::string pattern = known_hosts_pattern(host, port);
  // Read before the scan, so an unreadable file ends the probe without contacting the host.
  auto trusted = read_trusted_keys(known_hosts, pattern);
  if (!trusted) return std::move(trusted).take_error();

  PreparedCommand command = openssh_command("ssh-keyscan");
  command.arguments = {"-T", "7", "-p", std::to_string(port), "-t", "ed25519,ecdsa,rsa", std::string(host)};
  auto output = run_openssh_tool(command, {}, 15);
  if (!output) return std::move(output).take_error();
  auto offered = parse_scanned_keys(utf8_lossy(*output), pattern);
  if (!offered) return std::move(offered).take_error();
  if (offered->empty()) return make_error("The host returned no supported SSH host key.");

  auto chosen = choose_host_key(std::move(offered).value(), *trusted);
  if (!chosen) return std::move(chosen).take_error();
  // The fingerprint is computed from the very line that is returned, so the two cannot describe
  // different keys.
  std::string key_line = pattern + " " + chosen->key.algorithm + " " + chosen->key.key;
  auto fingerprint = key_fingerprint(key_line);
  if (!fingerprint) return std::move(fingerprint).take_error();
  return HostProbe{std::string(host), port, std::move(fingerprint).value(), std::move(key_line), chosen->trusted};
}

}  // namespace kestova
