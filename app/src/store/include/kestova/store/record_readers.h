// The record readers: stored `info` texts back into records, and the `request` argument of start_scan.
//
// Rules shared by every reader: members in any order; a key that names no field is skipped with its value;
// a repeated key fails before its value is read; a missing or null optional field is absent; a missing
// required field fails. A record may also come as a positional array of its fields in declaration order.
//
// The stored readers parse the text with a streaming (SAX) parser and fail with the reader's message
// followed by " at line L column C". The argument readers work on a value the command layer has already
// parsed, so their messages carry no position.
//
// Threading: no state between calls; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "kestova/common/result.h"
#include "kestova/store/records.h"

namespace kestova {

// A JSON reading error: the message and where reading stopped (line 0: position unknown).
struct JsonError {
  std::string message;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
};

// "MESSAGE at line L column C", or the message alone when the line is 0.
std::string json_error_text(const JsonError& error);

// Each reads one whole `info` text. The error text is json_error_text of the reading error.
Result<ScanInfo> scan_info_from_json(std::string_view text);
Result<NodeInfo> node_info_from_json(std::string_view text);
Result<IssueInfo> issue_info_from_json(std::string_view text);

// The `request` member of one start_scan argument payload. The error text is the invalid-argument form of
// argument_error.h, naming `request` and `start_scan`.
Result<ScanRequest> scan_request_arg(const nlohmann::json& arguments);

// A ScanRequest from a parsed object (each key once) or a parsed positional array; the reader's message
// without position on failure.
Result<ScanRequest> scan_request_from_map(const nlohmann::json& object);
Result<ScanRequest> scan_request_from_array(const nlohmann::json& array);

}  // namespace kestova
