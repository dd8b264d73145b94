// One event line of the helper as the session takes it: the event it holds, or why it is refused. The
// reader's thread makes these, so that parsing and checking run beside the scan's writes; the session still
// decides, in line order, what a refused line means (nothing is refused after the completion event but for
// coming after it).
#pragma once

#include <string_view>

#include "kestova/scanner/scan_event.h"

namespace kestova {

struct CheckedLine {
  enum class Verdict { Accepted, NotAnEvent, BrokenRule };

  Verdict verdict = Verdict::NotAnEvent;
  ScanEvent event;  // the line's event when Accepted
};

// Reads the line (a node line of the helper's fixed shape quickly, any other with the scanner's event reader),
// then checks it against the remote event rules.
// Pure; any thread.
CheckedLine check_event_line(std::string_view line);

}  // namespace kestova
