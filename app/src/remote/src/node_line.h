// A quick reader for the one line shape that makes up nearly all of a helper's output: a node event with its
// members in the helper's fixed order, no spaces, integers without sign, fraction or exponent, and texts of
// printable ASCII without escapes. A line it cannot read is left to the general event reader, so what it
// answers is exactly what that reader would answer for the same line; it only spares the reader's tree.
#pragma once

#include <optional>
#include <string_view>

#include "kestova/scanner/scan_event.h"

namespace kestova {

// The node event of a line in that shape, or no value for any other line. Pure; any thread.
std::optional<ScanEvent> node_event_of_fixed_line(std::string_view line);

}  // namespace kestova
