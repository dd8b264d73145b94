// The issue kinds the local walk raises, and the fixed messages of those that have one. Consumers treat
// issue kinds as an open set: the remote helpers add kinds of their own.
#pragma once

#include <string_view>

namespace kestova {

inline constexpr std::string_view kIssueDisappeared = "disappeared";
inline constexpr std::string_view kIssuePermissionDenied = "permissionDenied";
inline constexpr std::string_view kIssueIoError = "ioError";
inline constexpr std::string_view kIssueNonUnicodeName = "nonUnicodeName";
inline constexpr std::string_view kIssueAllocationUnavailable = "allocationUnavailable";
inline constexpr std::string_view kIssueReparseDirectorySkipped = "reparseDirectorySkipped";
inline constexpr std::string_view kIssueMountBoundarySkipped = "mountBoundarySkipped";

inline constexpr std::string_view kNonUnicodeNameMessage =
    "This name cannot be represented as Unicode. Its display/export path contains replacement characters; "
    "its scan ID remains unique and the original filesystem path is used for scanning.";
inline constexpr std::string_view kReparseDirectorySkippedMessage =
    "This reparse directory was not entered, to avoid following a redirect or downloading cloud-only data.";
inline constexpr std::string_view kMountBoundarySkippedMessage =
    "Another filesystem or a virtual system directory was excluded; scan that filesystem separately.";

}  // namespace kestova
