// Test helper for the tests that run under with_sshd.sh: the variables it sets, and the process set-up
// every program of ours does first (SIGPIPE ignored, so a vanished ssh is an error, not the end).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "kestova/platform/process_setup.h"

namespace kestova::test_support {

inline const bool kProcessPrepared = (prepare_process(), true);

// The variable's value, or empty when it is not set.
inline std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

inline std::uint16_t sshd_port() {
  return static_cast<std::uint16_t>(std::stoi(environment("KESTOVA_TEST_SSH_PORT")));
}

}  // namespace kestova::test_support
