/*
 * Hands a command's host, port and trusted-host file path to the remote library and returns its
 * outcome, turning a successful probe into text and passing its error on unchanged.
 */
#include "src/remote_commands.h"

#include "kestova/remote/host_keys.h"

namespace kestova {

Result<std::string> probe_host_job(const std::string& host, std::uint16_t port, const std::string& known_hosts_path) {
  Result<HostProbe> probe = probe_host_key(host, port, known_hosts_path);
  if (!probe) return std::move(probe).take_error();
  return serialize_host_probe(*probe);
}

Status trust_host_job(const std::string& host, std::uint16_t port, const std::string& key_line,
                      const std::string& known_hosts_path) {
  return trust_host_key(host, port, key_line, known_hosts_path);
}

}  // namespace kestova
