// A fault seam for the report's file steps, so that tests can make a write, the forcing to disk or the
// final replace fail as a full disk or a locked destination would, and check what is left behind.
#pragma once

#include <string>
#include <string_view>

#include "kestova/common/result.h"
#include "kestova/store/scan_export.h"

namespace kestova::detail {

enum class ExportFault { None, Write, Sync, Replace };

// write_scan_export, with the step `fault` failing as an input/output error instead of running.
Status write_scan_export_with_fault(const std::string& db_path, std::string_view scan_id,
                                    const std::string& destination, ExportFault fault,
                                    StoreAccess access = StoreAccess::read_write, ExportWatch* watch = nullptr);

}  // namespace kestova::detail
