// The jobs of probe_host and trust_host: the remote library's host-key operations on the trusted-host file.
// Private to the command layer.
#pragma once

#include <cstdint>
#include <string>

#include "kestova/common/result.h"

namespace kestova {

// The HostProbe's compact JSON, or an error text.
Result<std::string> probe_host_job(const std::string& host, std::uint16_t port, const std::string& known_hosts_path);
Status trust_host_job(const std::string& host, std::uint16_t port, const std::string& key_line,
                      const std::string& known_hosts_path);

}  // namespace kestova
