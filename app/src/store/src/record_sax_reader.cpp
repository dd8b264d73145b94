/*
 * Checks a stream of JSON events against a record's field table and stores each accepted value in
 * the record. Value events become tokens that pass through on_value, which skips them, opens the
 * outermost record or hands them to assign_field. Each open record has a frame on the stack, so a
 * nested request is read by the same code as the outer record. Closing a record checks that it is
 * complete, and closing the outermost one marks the reader finished. The first broken rule stores
 * a message and returns false, which stops the events.
 */
#include "record_sax_reader.h"

#include <limits>
#include <utility>

#include "kestova/store/read_messages.h"

namespace kestova::detail {

namespace {

// `pending` of a frame: no key read yet, or the last key named no field.
constexpr std::size_t kNoKey = std::numeric_limits<std::size_t>::max();
// Marks the next value as one to ignore; it must differ from kNoKey and from every real field
// index.
constexpr std::size_t kSkipValue = kNoKey - 1;

constexpr std::string_view kExpectString = "a string";
constexpr std::string_view kExpectBoolean = "a boolean";
constexpr std::string_view kExpectU64 = "u64";
constexpr std::string_view kExpectI64 = "i64";
constexpr std::string_view kExpectU16 = "u16";
constexpr std::string_view kExpectFewerElements = "fewer elements in array";

}  // namespace

// Words the found value for an error message. A string is named by its kind only, so its content
// stays out of the message.
std::string RecordSaxReader::describe(const Token& token) {
  switch (token.kind) {
    case TokenKind::Null: return "null";
    case TokenKind::Boolean: return token.boolean ? "boolean `true`" : "boolean `false`";
    case TokenKind::Integer: return describe_integer(token.integer);
    case TokenKind::Unsigned: return describe_unsigned(token.unsigned_value);
    case TokenKind::Float: return describe_float(token.text);
    case TokenKind::String: return "string";
    case TokenKind::Object: return "map";
    case TokenKind::Array: return "sequence";
  }
  return "value";
}

// The result is always false, so a caller can record the message and stop the parse in one return
// statement.
bool RecordSaxReader::fail(std::string message) {
  error_ = std::move(message);
  return false;
}

bool RecordSaxReader::null() { return on_value(Token{TokenKind::Null}); }

bool RecordSaxReader::boolean(bool value) {
  Token token{TokenKind::Boolean};
  token.boolean = value;
  return on_value(std::move(token));
}

bool RecordSaxReader::number_integer(std::int64_t value) {
  // A parsed value may hold a non-negative number as signed; treat it as the text parser would.
  if (value >= 0) return number_unsigned(static_cast<std::uint64_t>(value));
  // Only negative numbers get here, and assign_field relies on that: an Integer token is below
  // zero.
  Token token{TokenKind::Integer};
  token.integer = value;
  return on_value(std::move(token));
}

bool RecordSaxReader::number_unsigned(std::uint64_t value) {
  Token token{TokenKind::Unsigned};
  token.unsigned_value = value;
  return on_value(std::move(token));
}

// The double is ignored and the literal kept for the error message. No field form accepts a float,
// so even 1.0 is refused for an integer field.
bool RecordSaxReader::number_float(double, const std::string& literal) {
  Token token{TokenKind::Float};
  token.text = literal;
  return on_value(std::move(token));
}

bool RecordSaxReader::string(std::string& value) {
  Token token{TokenKind::String};
  token.text = std::move(value);
  return on_value(std::move(token));
}

bool RecordSaxReader::binary(nlohmann::json::binary_t&) { return fail(invalid_type_message("bytes", spec_.expected)); }

bool RecordSaxReader::start_object(std::size_t elements) {
  Token token{TokenKind::Object};
  token.elements = elements;
  return on_value(std::move(token));
}

bool RecordSaxReader::start_array(std::size_t elements) {
  Token token{TokenKind::Array};
  // The text parser cannot know the count in advance and passes the largest size_t; the count is
  // used only in the message for an over-long replayed array.
  token.elements = elements;
  return on_value(std::move(token));
}

// The order of the tests matters: skipped values must not touch a frame, and an empty stack means
// the value is the record itself.
bool RecordSaxReader::on_value(Token token) {
  const bool container = token.kind == TokenKind::Object || token.kind == TokenKind::Array;
  if (skip_depth_ > 0) {
    // Only containers change the depth, as only they have an end event. For an unknown member
    // holding {"a":[1]}, the depth goes to 1 at the brace, 2 at the bracket, and back to 0 as both
    // close.
    if (container) ++skip_depth_;
    return true;
  }
  if (stack_.empty()) {
    if (finished_) return fail(trailing_characters_message());
    return open_record(spec_, record_, token);
  }
  Frame& frame = stack_.back();
  std::size_t field = 0;
  if (frame.positional) {
    if (frame.next >= frame.spec->fields.size()) {
      if (source_ == EventSource::Text) return fail(trailing_characters_message());
      return fail(invalid_length_message(frame.array_size, kExpectFewerElements));
    }
    field = frame.next++;
  } else {
    // Taking the field also clears it, so a key serves exactly one value.
    field = std::exchange(frame.pending, kNoKey);
    if (field == kSkipValue) {
      if (container) skip_depth_ = 1;
      return true;
    }
  }
  return assign_field(frame, field, std::move(token));
}

// Objects are matched by key and arrays by position in the field table, for the outer record and a
// nested request alike. Any other token is a type error.
bool RecordSaxReader::open_record(const RecordSpec& spec, void* record, const Token& token) {
  if (token.kind == TokenKind::Object) {
    stack_.push_back(Frame{&spec, record, false, 0, 0, kNoKey, 0});
    return true;
  }
  if (token.kind == TokenKind::Array) {
    stack_.push_back(Frame{&spec, record, true, token.elements, 0, kNoKey, 0});
    return true;
  }
  return fail(invalid_type_message(describe(token), spec.expected));
}

// A token of the wrong kind gives a type error; a number of the right kind but outside the range
// gives a value error. For a Count, "1" and 1.5 are the first, -1 the second.
bool RecordSaxReader::assign_field(Frame& frame, std::size_t field, Token token) {
  const FieldForm form = frame.spec->fields[field].form;
  const auto wrong_type = [&](std::string_view expected) { return fail(invalid_type_message(describe(token), expected)); };
  const auto wrong_value = [&](std::string_view expected) {
    return fail(invalid_value_message(describe(token), expected));
  };
  const auto assign = [&](FieldValue value) {
    frame.spec->assign(frame.record, field, std::move(value));
    return true;
  };
  const bool is_null = token.kind == TokenKind::Null;

  switch (form) {
    case FieldForm::Request:
      // Opening the nested record may move the frames, so nothing of `frame` is used after it.
      return open_record(kScanRequestSpec, frame.spec->nested_request(frame.record, field), token);
    case FieldForm::OptionalText:
      // Null is accepted here only for the optional form; any other token is then held to the rule
      // of the plain form below.
      if (is_null) return assign(std::monostate{});
      [[fallthrough]];
    case FieldForm::Text:
      if (token.kind != TokenKind::String) return wrong_type(kExpectString);
      return assign(std::move(token.text));
    case FieldForm::Boolean:
      if (token.kind != TokenKind::Boolean) return wrong_type(kExpectBoolean);
      return assign(token.boolean);
    case FieldForm::Count:
      if (token.kind == TokenKind::Integer) return wrong_value(kExpectU64);
      if (token.kind != TokenKind::Unsigned) return wrong_type(kExpectU64);
      return assign(token.unsigned_value);
    case FieldForm::OptionalId:
      if (is_null) return assign(std::monostate{});
      [[fallthrough]];
    case FieldForm::Id:
      if (token.kind == TokenKind::Integer) return assign(token.integer);
      if (token.kind != TokenKind::Unsigned) return wrong_type(kExpectI64);
      // Checked before the cast, which could not represent a larger number: 9223372036854775807
      // passes and 9223372036854775808 is refused.
      if (token.unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return wrong_value(kExpectI64);
      }
      return assign(static_cast<std::int64_t>(token.unsigned_value));
    case FieldForm::Port:
      if (is_null) return assign(std::monostate{});
      if (token.kind == TokenKind::Integer) return wrong_value(kExpectU16);
      if (token.kind != TokenKind::Unsigned) return wrong_type(kExpectU16);
      // 65535 is the largest port accepted; 65536 is a value error.
      if (token.unsigned_value > std::numeric_limits<std::uint16_t>::max()) return wrong_value(kExpectU16);
      return assign(token.unsigned_value);
  }
  return wrong_type(frame.spec->expected);
}

// Finds the field that the next value belongs to. Unknown keys are not tracked, so repeating one
// is no error.
bool RecordSaxReader::key(std::string& key) {
  if (skip_depth_ > 0) return true;
  Frame& frame = stack_.back();
  const auto fields = frame.spec->fields;
  for (std::size_t field = 0; field < fields.size(); ++field) {
    if (fields[field].name != key) continue;
    // The mask has 32 bits, so a field table used here can have at most 32 entries.
    const std::uint32_t bit = 1u << field;
    if (frame.seen & bit) return fail(duplicate_field_message(key));
    frame.seen |= bit;
    frame.pending = field;
    return true;
  }
  frame.pending = kSkipValue;
  return true;
}

bool RecordSaxReader::end_object() {
  if (skip_depth_ > 0) {
    --skip_depth_;
    return true;
  }
  const Frame& frame = stack_.back();
  const auto fields = frame.spec->fields;
  for (std::size_t field = 0; field < fields.size(); ++field) {
    // The first missing required field in table order is the one reported, whatever the order of
    // the keys; missing optional fields are accepted.
    if (!(frame.seen & (1u << field)) && is_required(fields[field].form)) {
      return fail(missing_field_message(fields[field].name));
    }
  }
  // Closing a nested record uncovers the outer frame, which goes on with its next key or element;
  // the reader is finished only when no frame is left.
  stack_.pop_back();
  finished_ = stack_.empty();
  return true;
}

bool RecordSaxReader::end_array() {
  if (skip_depth_ > 0) {
    --skip_depth_;
    return true;
  }
  const Frame& frame = stack_.back();
  // An array must give every field, optional ones included, where null can stand for no value. At
  // this point `next` equals the number of elements read.
  if (frame.next < frame.spec->fields.size()) return fail(invalid_length_message(frame.next, frame.spec->expected_array));
  stack_.pop_back();
  finished_ = stack_.empty();
  return true;
}

bool RecordSaxReader::parse_error(std::size_t, const std::string&, const nlohmann::json::exception& error) {
  // Tested first because a syntax error after the closed record can only concern what follows it,
  // whatever the library's own wording.
  if (finished_) return fail(trailing_characters_message());
  const std::string_view what = error.what();
  if (what.find("unexpected end of input") != std::string_view::npos) return fail(end_of_input_message());
  // Drop the library's "[json.exception...] parse error at line L, column C: " lead: the position is
  // added once, in our own form, by the caller.
  const auto lead_end = what.find(": ");
  return fail(std::string(lead_end == std::string_view::npos ? what : what.substr(lead_end + 2)));
}

}  // namespace kestova::detail
