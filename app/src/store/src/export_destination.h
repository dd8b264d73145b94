// The checks on a report destination, by POSIX path rules: absolute and without a NUL, a file name whose
// extension is "json" in any ASCII case, and the folder the temporary file goes to.
#pragma once

#include <string>
#include <string_view>

#include "kestova/common/result.h"

namespace kestova::detail {

struct ExportDestination {
  std::string folder;  // the destination's parent folder ("/" for a file in the root)
};

// Fails with "Choose a full destination path." or "Choose a filename ending in .json.".
Result<ExportDestination> check_export_destination(std::string_view destination);

}  // namespace kestova::detail
