// The script that gives the page its bridge object, injected at document start into the top-frame
// document of our own origin. `invoke(name, args)` posts the call to the IPC scheme and resolves with the
// parsed JSON answer or rejects with the plain error text.
#pragma once

#include <string>

namespace kestova::shell {

inline constexpr const char* kBridgeObjectName = "__KESTOVA_IPC__";

std::string bridge_script();

}  // namespace kestova::shell
