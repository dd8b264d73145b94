// Host keys and the program's own trusted-host file (OpenSSH known-hosts format): the host and port
// checks every remote operation starts with, the pattern a host's keys are filed under, the strict parser
// of one key line, reading the keys trusted for a host, fingerprints through ssh-keygen, probing a host's
// offered keys through ssh-keyscan, and appending a key the user has verified.
//
// Call order: probe_host_key shows the user the host's key; trust_host_key stores it; a remote scan then
// checks validate_host_port, known_hosts_pattern and read_trusted_keys before it starts ssh.
// Threading: every function may run on several threads at once. trust_host_key serialises its
// read-check-append on one process-wide lock; readers take no lock. probe_host_key, trust_host_key and
// key_fingerprint block while their OpenSSH tool runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kestova/common/result.h"

namespace kestova {

// One parsed key. Equal when both texts are equal byte for byte.
struct HostKey {
  std::string algorithm;  // "ssh-ed25519", "ecdsa-sha2-nistp256|384|521" or "ssh-rsa"
  std::string key;        // the Base64 blob exactly as it stood in the line

  bool operator==(const HostKey&) const = default;
};

// The answer of probe_host.
struct HostProbe {
  std::string host;  // as requested, not lower-cased
  std::uint16_t port = 0;
  std::string fingerprint;  // "SHA256:..."
  std::string keyLine;      // pattern, algorithm and key separated by single spaces
  bool trusted = false;
};

// Port 1 to 65535 and a host that is an IP literal or dot-separated labels of letters, digits, "-" and "_".
Status validate_host_port(std::string_view host, std::uint16_t port);

// "host" in ASCII lower case for port 22, otherwise "[host]:port".
std::string known_hosts_pattern(std::string_view host, std::uint16_t port);

// Parses "PATTERN ALGORITHM BASE64" against the expected pattern (ASCII case ignored).
Result<HostKey> parse_host_key_line(std::string_view line, std::string_view pattern);

// The keys filed under `pattern`, in file order; empty when the file does not exist. A damaged line for the
// pattern is an error, so it blocks that host only.
Result<std::vector<HostKey>> read_trusted_keys(const std::filesystem::path& known_hosts, std::string_view pattern);

// The "SHA256:..." fingerprint of a key line, computed by ssh-keygen.
Result<std::string> key_fingerprint(std::string_view key_line);

// The body of probe_host: the host's best offered key, its fingerprint and whether it is already trusted.
// A host whose trusted keys all differ from the offered ones is refused.
Result<HostProbe> probe_host_key(std::string_view host, std::uint16_t port, const std::filesystem::path& known_hosts);

// The body of trust_host: appends the key line unless the host's pattern already has a key; a second trust of
// the same key succeeds without writing, a different key is refused.
Status trust_host_key(std::string_view host, std::uint16_t port, std::string_view key_line,
                      const std::filesystem::path& known_hosts);

// The compact JSON object {"host","port","fingerprint","keyLine","trusted"}.
std::string serialize_host_probe(const HostProbe& probe);

}  // namespace kestova
