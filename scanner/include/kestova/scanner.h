// The scan engine: the node and event model, the local walk and the reader of events written as JSON.
#pragma once

#include <string>
#include <string_view>

#include "kestova/common/result.h"
#include "kestova/scanner/cancel_flag.h"
#include "kestova/scanner/issue_kinds.h"
#include "kestova/scanner/node.h"
#include "kestova/scanner/probe.h"
#include "kestova/scanner/scan_event.h"

namespace kestova {

// Walks the local folder tree at `root` into events for `sink`. Success means the final FinishedEvent
// was accepted. Errors: the root checks' messages, the entry-limit message, or the sink's error unchanged.
Status scan_directory(const std::string& root, const CancelFlag& cancel, const ScanEventSink& sink);

// Reads one event from one helper output line (without its line break). Checks form only.
Result<ScanEvent> scan_event_from_json(std::string_view text);

// Reads one Node, as an object or as an array of its twelve fields, by the same rules.
Result<Node> node_from_json(std::string_view text);

}  // namespace kestova
