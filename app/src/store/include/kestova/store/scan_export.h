// The JSON scan report: one stored scan written to a file the user chose, read in one snapshot and written
// through a temporary file beside the destination that replaces it in one step once it is on disk.
//
// Threading: opens its own connection; any thread.
#pragma once

#include <string>
#include <string_view>

#include "kestova/common/result.h"

namespace kestova {

inline constexpr std::string_view kChooseFullPath = "Choose a full destination path.";
inline constexpr std::string_view kChooseJsonName = "Choose a filename ending in .json.";
inline constexpr std::string_view kCannotCreateExport = "Cannot create the export: ";
inline constexpr std::string_view kCouldNotFinishExport =
    "Could not finish the export; any existing report was preserved: ";

// Writes the report of `scan_id` from the database at `db_path` to `destination` (an absolute path whose
// extension is json in any ASCII case). On failure the destination is as it was and no temporary file
// remains.
Status write_scan_export(const std::string& db_path, std::string_view scan_id, const std::string& destination);

}  // namespace kestova
