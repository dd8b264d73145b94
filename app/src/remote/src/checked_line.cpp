#include "checked_line.h"

#include "kestova/remote/remote_event_rules.h"
#include "kestova/scanner.h"

namespace kestova {

CheckedLine check_event_line(std::string_view line) {
  auto event = scan_event_from_json(line);
  if (!event) return {CheckedLine::Verdict::NotAnEvent, {}};  // the reader's own text is not shown
  if (!is_acceptable_remote_event(*event)) return {CheckedLine::Verdict::BrokenRule, {}};
  return {CheckedLine::Verdict::Accepted, std::move(*event)};
}

}  // namespace kestova
