#include "kestova/store/record_readers.h"

#include <iterator>

#include <nlohmann/json.hpp>

#include "kestova/store/argument_error.h"
#include "kestova/store/read_messages.h"
#include "record_sax_reader.h"

namespace kestova {

namespace {

using detail::EventSource;
using detail::RecordSaxReader;
using detail::RecordSpec;

// A character iterator that remembers how far the parser has read, so that an error raised by our own
// rules (which nlohmann-json does not locate) gets the same line and column as one of its own.
class TrackingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackingIterator(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}
  reference operator*() const { return *at_; }
  TrackingIterator& operator++() {
    ++at_;
    if (at_ > *furthest_) *furthest_ = at_;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TrackingIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_;
  const char** furthest_;
};

// Line (from 1) and column (characters read on that line) after `consumed` characters of `text`.
JsonError locate(std::string message, std::string_view text, std::size_t consumed) {
  JsonError error{std::move(message), 1, 0};
  for (std::size_t i = 0; i < consumed && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++error.line;
      error.column = 0;
    } else {
      ++error.column;
    }
  }
  return error;
}

// The JSON parser skips a leading UTF-8 byte-order mark, but the record rules allow only whitespace
// before the record, so such a text is refused as the parser refuses any other stray byte.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

template <typename Record>
Result<Record> read_text(std::string_view text, const RecordSpec& spec) {
  if (text.starts_with(kByteOrderMark)) {
    return make_error(json_error_text(locate(std::string(byte_order_mark_message()), text, 1)));
  }
  Record record;
  RecordSaxReader reader(spec, &record, EventSource::Text);
  const char* furthest = text.data();
  TrackingIterator first(text.data(), &furthest);
  TrackingIterator last(text.data() + text.size(), &furthest);
  bool parsed = false;
  try {
    parsed = nlohmann::json::sax_parse(first, last, &reader);
  } catch (const std::exception& failure) {
    return make_error(failure.what());  // not expected from the SAX parser; kept from crossing the boundary
  }
  if (parsed && reader.finished()) return record;
  const std::size_t consumed = static_cast<std::size_t>(furthest - text.data());
  return make_error(json_error_text(locate(reader.error(), text, consumed)));
}

// Replays a parsed value as SAX events. Members and elements are visited only at the record's own level:
// a nested container is either an unknown member's value, which the reader skips as a whole, or a wrong
// type that stops the read, so the walk never goes deeper than the record.
bool replay(const nlohmann::json& value, RecordSaxReader& reader, bool record_level) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null: return reader.null();
    case Type::boolean: return reader.boolean(value.get<bool>());
    case Type::number_integer: return reader.number_integer(value.get<std::int64_t>());
    case Type::number_unsigned: return reader.number_unsigned(value.get<std::uint64_t>());
    case Type::number_float: return reader.number_float(value.get<double>(), value.dump());
    case Type::string: {
      std::string text = value.get<std::string>();
      return reader.string(text);
    }
    case Type::object: {
      if (!reader.start_object(value.size())) return false;
      if (reader.skipping() || !record_level) return reader.end_object();
      for (const auto& [name, member] : value.items()) {
        std::string key = name;
        if (!reader.key(key) || !replay(member, reader, false)) return false;
      }
      return reader.end_object();
    }
    case Type::array: {
      if (!reader.start_array(value.size())) return false;
      if (reader.skipping() || !record_level) return reader.end_array();
      for (const auto& element : value) {
        if (!replay(element, reader, false)) return false;
      }
      return reader.end_array();
    }
    case Type::binary:
    case Type::discarded: break;
  }
  nlohmann::json::binary_t none;
  return reader.binary(none);
}

Result<ScanRequest> read_parsed_request(const nlohmann::json& value) {
  ScanRequest request;
  RecordSaxReader reader(detail::kScanRequestSpec, &request, EventSource::ParsedValue);
  if (replay(value, reader, true) && reader.finished()) return request;
  return make_error(reader.error());
}

}  // namespace

std::string json_error_text(const JsonError& error) {
  if (error.line == 0) return error.message;
  return error.message + " at line " + std::to_string(error.line) + " column " + std::to_string(error.column);
}

Result<ScanInfo> scan_info_from_json(std::string_view text) { return read_text<ScanInfo>(text, detail::kScanInfoSpec); }

Result<NodeInfo> node_info_from_json(std::string_view text) { return read_text<NodeInfo>(text, detail::kNodeInfoSpec); }

Result<IssueInfo> issue_info_from_json(std::string_view text) {
  return read_text<IssueInfo>(text, detail::kIssueInfoSpec);
}

Result<ScanRequest> scan_request_from_map(const nlohmann::json& object) { return read_parsed_request(object); }

Result<ScanRequest> scan_request_from_array(const nlohmann::json& array) { return read_parsed_request(array); }

Result<ScanRequest> scan_request_arg(const nlohmann::json& arguments) {
  constexpr std::string_view kCommand = "start_scan";
  constexpr std::string_view kArgument = "request";
  const auto found = arguments.is_object() ? arguments.find(kArgument) : arguments.end();
  if (!arguments.is_object() || found == arguments.end()) {
    return make_error(invalid_argument_error(kCommand, kArgument, missing_argument_message(kCommand, kArgument)));
  }
  auto request = found->is_array() ? scan_request_from_array(*found)
                 : found->is_object() ? scan_request_from_map(*found)
                                      : read_parsed_request(*found);
  if (!request) return make_error(invalid_argument_error(kCommand, kArgument, request.error()));
  return request;
}

}  // namespace kestova
