#include "checked_line.h"

#include "kestova/remote/remote_event_rules.h"
#include "node_line.h"
#include "kestova/scanner.h"

namespace kestova {

namespace {

CheckedLine checked(ScanEvent event) {
  // Numbers the page would read as others make the line unreadable scan data, as a malformed one is.
  if (!fits_page_numbers(event)) return {CheckedLine::Verdict::NotAnEvent, {}};
  if (!is_acceptable_remote_event(event)) return {CheckedLine::Verdict::BrokenRule, {}};
  return {CheckedLine::Verdict::Accepted, std::move(event)};
}

}  // namespace

CheckedLine check_event_line(std::string_view line) {
  if (auto node = node_event_of_fixed_line(line)) return checked(std::move(*node));
  auto event = scan_event_from_json(line);
  if (!event) return {CheckedLine::Verdict::NotAnEvent, {}};  // the reader's own text is not shown
  return checked(std::move(*event));
}

}  // namespace kestova
