// The field tables of the records for the readers: each field's key, its accepted value form and where it
// is stored. One table per record drives both the object form and the positional form.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "kestova/store/records.h"

namespace kestova::detail {

enum class FieldForm {
  Text,          // a string
  OptionalText,  // null or a string
  Count,         // an integer 0..2^64-1
  Id,            // a signed 64-bit integer
  OptionalId,    // null or a signed 64-bit integer
  Boolean,
  Port,          // null or an integer 0..65535
  Request,       // a nested ScanRequest, object or positional
};

// A value that has already passed its field's form check; monostate is an absent optional value.
using FieldValue = std::variant<std::monostate, bool, std::int64_t, std::uint64_t, std::string>;

struct FieldSpec {
  std::string_view name;
  FieldForm form;
};

// What the readers need to know about one record type; `record` points at a value of that type.
struct RecordSpec {
  std::string_view expected;        // "struct ScanInfo"
  std::string_view expected_array;  // "struct ScanInfo with 14 elements"
  std::span<const FieldSpec> fields;
  void (*assign)(void* record, std::size_t field, FieldValue&& value);
  ScanRequest* (*nested_request)(void* record, std::size_t field);
};

bool is_required(FieldForm form);

extern const RecordSpec kScanRequestSpec;
extern const RecordSpec kScanInfoSpec;
extern const RecordSpec kNodeInfoSpec;
extern const RecordSpec kIssueInfoSpec;

}  // namespace kestova::detail
