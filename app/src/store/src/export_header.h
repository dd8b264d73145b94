// The header object of the scan report: its keys in ascending byte order, nested objects too.
#pragma once

#include <string>
#include <string_view>

#include "kestova/store/records.h"

namespace kestova::detail {

// The compact header text, closing brace included.
std::string export_header(const ScanInfo& scan, std::string_view observation_cutoff);

}  // namespace kestova::detail
