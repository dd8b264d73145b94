// The content-security policy of every page document, and the origins of the shell's two schemes.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kestova {

inline constexpr std::string_view kAssetScheme = "kestova";
inline constexpr std::string_view kAssetOrigin = "kestova://localhost";
inline constexpr std::string_view kIpcScheme = "ipc";
inline constexpr std::string_view kIpcOrigin = "ipc://localhost";

// The policy as configured: "script-src" lists only 'self'.
std::string content_security_policy();
// The policy for one served document, its script hashes added to "script-src".
std::string content_security_policy(std::span<const std::string_view> script_hashes);

}  // namespace kestova
