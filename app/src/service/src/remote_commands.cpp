#include "src/remote_commands.h"

namespace kestova {

Result<std::string> probe_host_job(const std::string&, std::uint16_t, const std::string&) {
  return make_error(std::string(kHostKeysUnavailable));
}

Status trust_host_job(const std::string&, std::uint16_t, const std::string&, const std::string&) {
  return make_error(std::string(kHostKeysUnavailable));
}

}  // namespace kestova
