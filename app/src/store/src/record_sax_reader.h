// The event-driven reader behind every record reader. It receives the SAX events of nlohmann-json (from a
// text being parsed, or replayed from a value already parsed) and fills one record by its field table,
// failing at the first event that breaks the record rules. A repeated key fails at the key itself, before
// its value is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "record_fields.h"

namespace kestova::detail {

// Where the events come from. They differ in one message only: an element beyond the last field of a
// positional array is trailing text when parsing, but an over-long array when replaying a parsed value.
enum class EventSource { Text, ParsedValue };

class RecordSaxReader {
 public:
  RecordSaxReader(const RecordSpec& spec, void* record, EventSource source)
      : spec_(spec), record_(record), source_(source) {}

  // The SAX interface of nlohmann-json; false stops the parse.
  bool null();
  bool boolean(bool value);
  bool number_integer(std::int64_t value);
  bool number_unsigned(std::uint64_t value);
  bool number_float(double value, const std::string& literal);
  bool string(std::string& value);
  bool binary(nlohmann::json::binary_t& value);
  bool start_object(std::size_t elements);
  bool key(std::string& key);
  bool end_object();
  bool start_array(std::size_t elements);
  bool end_array();
  bool parse_error(std::size_t position, const std::string& last_token, const nlohmann::json::exception& error);

  // Whether the value now starting is being skipped (an unknown member's value).
  bool skipping() const { return skip_depth_ > 0; }
  // Whether the whole record has been read.
  bool finished() const { return finished_; }
  const std::string& error() const { return error_; }

 private:
  enum class TokenKind { Null, Boolean, Integer, Unsigned, Float, String, Object, Array };
  struct Token {
    explicit Token(TokenKind token_kind) : kind(token_kind) {}
    TokenKind kind;
    bool boolean = false;
    std::int64_t integer = 0;
    std::uint64_t unsigned_value = 0;
    std::string text;  // a string value, or the literal of a float
    std::size_t elements = 0;
  };
  struct Frame {
    const RecordSpec* spec;
    void* record;
    bool positional;
    std::size_t array_size;  // ParsedValue only: the array's element count
    std::size_t next = 0;    // positional: index of the next element
    std::size_t pending;     // object: field of the value that follows the last key
    std::uint32_t seen = 0;  // object: fields already given, one bit each
  };

  bool on_value(Token token);
  bool open_record(const RecordSpec& spec, void* record, const Token& token);
  bool assign_field(Frame& frame, std::size_t field, Token token);
  bool fail(std::string message);
  static std::string describe(const Token& token);

  const RecordSpec& spec_;
  void* record_;
  EventSource source_;
  std::vector<Frame> stack_;
  std::size_t skip_depth_ = 0;
  bool finished_ = false;
  std::string error_;
};

}  // namespace kestova::detail
