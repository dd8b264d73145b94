// The script that gives the page its bridge object, injected at document start into the page document
// itself (`document_path` under our own origin, top frame only). `invoke(name, args)` posts the call to the
// IPC scheme and resolves with the parsed JSON answer or rejects with the plain error text.
#pragma once

#include <string>
#include <string_view>

namespace kestova::shell {

inline constexpr const char* kBridgeObjectName = "__KESTOVA_IPC__";

std::string bridge_script(std::string_view document_path);

}  // namespace kestova::shell
