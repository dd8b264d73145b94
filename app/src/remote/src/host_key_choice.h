// Which of a host's offered keys the probe shows: Ed25519 before ECDSA before RSA, and among trusted
// keys only one that is already trusted.
#pragma once

#include <vector>

#include "kestova/common/result.h"
#include "kestova/remote/host_keys.h"

namespace kestova {

struct ChosenHostKey {
  HostKey key;
  bool trusted = false;
};

// `offered` in the order the host sent them, at least one. Refuses when trusted keys exist and none is offered.
Result<ChosenHostKey> choose_host_key(std::vector<HostKey> offered, const std::vector<HostKey>& trusted);

}  // namespace kestova
