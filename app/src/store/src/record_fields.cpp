/*
 * Ties the keys of each record to its C++ members, so that one generic reader can fill all four
 * record types. Each record has a table of keys and forms and a Binding that lists the members,
 * linked only by position. A field's index in the table is what assign and nested_request take to
 * find the member. Both lists must therefore change together: a swap of equal types would store
 * into the wrong member unnoticed, and a mismatch of types makes std::get throw.
 */
#include "record_fields.h"

#include <array>
#include <type_traits>

namespace kestova::detail {

namespace {

// Stores a checked value into a member of the matching type. The form check has already made sure that
// the alternative fits, so each overload reads exactly the alternatives its forms produce.
void store(std::string& member, FieldValue&& value) { member = std::get<std::string>(std::move(value)); }
// Anything but a string, in practice the monostate of an absent value, clears the member, so an
// older value does not survive.
void store(std::optional<std::string>& member, FieldValue&& value) {
  if (auto* text = std::get_if<std::string>(&value)) {
    member = std::move(*text);
  } else {
    member.reset();
  }
}
void store(std::uint64_t& member, FieldValue&& value) { member = std::get<std::uint64_t>(value); }
void store(std::int64_t& member, FieldValue&& value) { member = std::get<std::int64_t>(value); }
void store(std::optional<std::int64_t>& member, FieldValue&& value) {
  if (auto* id = std::get_if<std::int64_t>(&value)) {
    member = *id;
  } else {
    member.reset();
  }
}
void store(bool& member, FieldValue&& value) { member = std::get<bool>(value); }
// The value arrives as a 64-bit count; the Port form has limited it to 65535, so the narrowing
// loses nothing.
void store(std::optional<std::uint16_t>& member, FieldValue&& value) {
  if (auto* port = std::get_if<std::uint64_t>(&value)) {
    member = static_cast<std::uint16_t>(*port);
  } else {
    member.reset();
  }
}
// Has to exist because assign names a store call for every member, ScanInfo::source included;
// without it the fold would not compile.
void store(ScanRequest&, FieldValue&&) {}  // read as a nested record, never as a value

// Builds the assign and nested_request functions of a record from its members, in field order.
template <typename Record, auto... Members>
struct Binding {
  // Steps through the members from left to right and stores where the running index equals
  // `field`. For an IssueInfo, field 1 skips path and stores into kind. At most one index matches,
  // so the value is moved once at most; a field past the end stores nothing. `record` must point
  // at a Record, since the cast is unchecked.
  static void assign(void* record, std::size_t field, FieldValue&& value) {
    auto& target = *static_cast<Record*>(record);
    std::size_t index = 0;
    ((index++ == field ? store(target.*Members, std::move(value)) : void()), ...);
  }
  // Gives the address of the ScanRequest member at that index, inside the record itself, or null
  // for any other field. In the tables below only ScanInfo field 1, "source", yields one.
  static ScanRequest* nested_request(void* record, std::size_t field) {
    auto& target = *static_cast<Record*>(record);
    ScanRequest* found = nullptr;
    std::size_t index = 0;
    (
        [&] {
          // The member access is an lvalue, so its type is a reference and has to be stripped
          // before the comparison. The constexpr branch drops the assignment for other types,
          // whose address would not convert.
          if constexpr (std::is_same_v<std::remove_cvref_t<decltype(target.*Members)>, ScanRequest>) {
            if (index == field) found = &(target.*Members);
          }
          // Counts members of other types too, to stay in step with the table.
          ++index;
        }(),
        ...);
    return found;
  }
};

using F = FieldForm;

// The size is part of the rule: an extra entry fails to compile, but a missing one leaves an empty
// name at the end.
constexpr std::array<FieldSpec, 7> kScanRequestFields{{
    {"kind", F::Text},
    {"root", F::Text},
    {"host", F::OptionalText},
    {"port", F::Port},
    {"username", F::OptionalText},
    {"keyPath", F::OptionalText},
    {"platform", F::OptionalText},
}};
using ScanRequestBinding =
    Binding<ScanRequest, &ScanRequest::kind, &ScanRequest::root, &ScanRequest::host, &ScanRequest::port,
            &ScanRequest::username, &ScanRequest::keyPath, &ScanRequest::platform>;

constexpr std::array<FieldSpec, 14> kScanInfoFields{{
    {"id", F::Text},
    {"source", F::Request},
    {"status", F::Text},
    {"startedAt", F::Text},
    {"finishedAt", F::OptionalText},
    {"rootName", F::Text},
    {"entries", F::Count},
    {"files", F::Count},
    {"directories", F::Count},
    {"logicalBytes", F::Text},
    {"allocatedBytes", F::OptionalText},
    {"issueCount", F::Count},
    {"currentPath", F::Text},
    {"error", F::OptionalText},
}};
using ScanInfoBinding =
    Binding<ScanInfo, &ScanInfo::id, &ScanInfo::source, &ScanInfo::status, &ScanInfo::startedAt,
            &ScanInfo::finishedAt, &ScanInfo::rootName, &ScanInfo::entries, &ScanInfo::files,
            &ScanInfo::directories, &ScanInfo::logicalBytes, &ScanInfo::allocatedBytes, &ScanInfo::issueCount,
            &ScanInfo::currentPath, &ScanInfo::error>;

// Ids are signed and counts unsigned, and they travel as different alternatives of the variant.
// The form must therefore match the integer type of the member.
constexpr std::array<FieldSpec, 12> kNodeInfoFields{{
    {"id", F::Id},
    {"parentId", F::OptionalId},
    {"name", F::Text},
    {"path", F::Text},
    {"kind", F::Text},
    {"logicalBytes", F::Text},
    {"allocatedBytes", F::OptionalText},
    {"files", F::Count},
    {"directories", F::Count},
    {"modified", F::OptionalText},
    {"complete", F::Boolean},
    {"shared", F::Boolean},
}};
using NodeInfoBinding =
    Binding<NodeInfo, &NodeInfo::id, &NodeInfo::parentId, &NodeInfo::name, &NodeInfo::path, &NodeInfo::kind,
            &NodeInfo::logicalBytes, &NodeInfo::allocatedBytes, &NodeInfo::files, &NodeInfo::directories,
            &NodeInfo::modified, &NodeInfo::complete, &NodeInfo::shared>;

constexpr std::array<FieldSpec, 3> kIssueInfoFields{{
    {"path", F::Text},
    {"kind", F::Text},
    {"message", F::Text},
}};
using IssueInfoBinding = Binding<IssueInfo, &IssueInfo::path, &IssueInfo::kind, &IssueInfo::message>;

}  // namespace

// The forms that accept null are the ones that are not required: "host" and "port" are not, "kind"
// is.
bool is_required(FieldForm form) {
  return form != FieldForm::OptionalText && form != FieldForm::OptionalId && form != FieldForm::Port;
}

// The element counts in these texts are written by hand and must follow the table sizes: 7, 14, 12
// and 3.
const RecordSpec kScanRequestSpec{"struct ScanRequest", "struct ScanRequest with 7 elements", kScanRequestFields,
                                  &ScanRequestBinding::assign, &ScanRequestBinding::nested_request};
const RecordSpec kScanInfoSpec{"struct ScanInfo", "struct ScanInfo with 14 elements", kScanInfoFields,
                               &ScanInfoBinding::assign, &ScanInfoBinding::nested_request};
const RecordSpec kNodeInfoSpec{"struct NodeInfo", "struct NodeInfo with 12 elements", kNodeInfoFields,
                               &NodeInfoBinding::assign, &NodeInfoBinding::nested_request};
const RecordSpec kIssueInfoSpec{"struct IssueInfo", "struct IssueInfo with 3 elements", kIssueInfoFields,
                                &IssueInfoBinding::assign, &IssueInfoBinding::nested_request};

}  // namespace kestova::detail
