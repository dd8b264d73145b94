// ScanEvent: what a scan reports, one event at a time, from a producer to its sink.
//
// Call order (kept by the local walk; the remote session checks the helpers against it): the root node
// first; a node after its parent's first node; issues at any point after the root node; progress at the
// start, at most every 250 ms and once at the end; Finished last. A producer that fails sends no Finished.
//
// Threading: the producer calls the sink synchronously on its own thread, never concurrently.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "kestova/common/result.h"
#include "kestova/scanner/node.h"

namespace kestova {

// The whole current state of one node; the latest event for an id is the node's state.
struct NodeEvent {
  Node node;
  bool operator==(const NodeEvent&) const = default;
};

// One problem met: `path` is a display path, `kind` an open set of texts, `message` for the user.
struct IssueEvent {
  std::string path;
  std::string kind;
  std::string message;
  bool operator==(const IssueEvent&) const = default;
};

struct ProgressEvent {
  std::uint64_t entries = 0;
  std::uint64_t files = 0;
  std::uint64_t directories = 0;
  std::uint64_t logicalBytes = 0;
  std::string currentPath;
  bool operator==(const ProgressEvent&) const = default;
};

struct FinishedEvent {
  bool cancelled = false;
  bool operator==(const FinishedEvent&) const = default;
};

using ScanEvent = std::variant<NodeEvent, IssueEvent, ProgressEvent, FinishedEvent>;

// Takes ownership of each event. An error it returns stops the producer at once; the producer then
// releases what it holds and returns that same error text.
using ScanEventSink = std::function<Status(ScanEvent)>;

}  // namespace kestova
