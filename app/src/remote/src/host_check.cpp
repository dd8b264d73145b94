/*
 * Decides which host and port may reach an OpenSSH command line, and builds the known-hosts name
 * for them. Validation changes nothing in the host; only the pattern is lower-cased.
 */
#include "kestova/platform/ip_literal.h"
#include "kestova/remote/host_keys.h"

namespace kestova {
namespace {

constexpr std::size_t kLongestHost = 253;
constexpr std::size_t kLongestLabel = 63;

bool is_label_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool is_valid_label(std::string_view label) {
  if (label.empty() || label.size() > kLongestLabel) return false;
  // A leading "-" could make the host read as an option.
  if (label.front() == '-' || label.back() == '-') return false;
  for (char c : label)
    if (!is_label_byte(c)) return false;
  return true;
}

// Host names travel into OpenSSH command lines, so only plain labels pass: no spaces, no "user@", no
// shell characters, nothing that could read as an option.
bool is_valid_host_name(std::string_view host) {
  for (;;) {
    const std::size_t dot = host.find('.');
    // Without a dot, substr takes the whole rest. An empty label fails, so "a..b" and "host." are
    // refused.
    if (!is_valid_label(host.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return true;
    host.remove_prefix(dot + 1);
  }
}

}  // namespace

Status validate_host_port(std::string_view host, std::uint16_t port) {
  if (port == 0 || host.empty() || host.size() > kLongestHost)
    return make_error("Enter a valid SSH hostname and a port between 1 and 65535.");
  // IPv6 literals need their own test, since ":" is no label byte.
  if (is_ipv4_literal(host) || is_ipv6_literal(host) || is_valid_host_name(host)) return {};
  return make_error("Use a hostname or IP address without shell characters, spaces, or a username.");
}

std::string known_hosts_pattern(std::string_view host, std::uint16_t port) {
  std::string lower(host);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Port 22 gets the bare name; "Example.org" with port 2222 becomes "[example.org]:2222".
  if (port == 22) return lower;
  return "[" + lower + "]:" + std::to_string(port);
}

}  // namespace kestova
