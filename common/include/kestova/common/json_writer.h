// A compact JSON writer that appends straight into a string: no document tree, no spaces, members in
// the order they are written. Strings are escaped as little as RFC 8259 allows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestova {

// Appends `text` as a JSON string literal, quotes included.
void append_json_string(std::string& out, std::string_view text);

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  // The key of the next member; the value follows with one of the value calls.
  JsonWriter& key(std::string_view name);

  JsonWriter& string(std::string_view text);
  JsonWriter& string_or_null(const std::optional<std::string>& text);
  JsonWriter& number(std::uint64_t value);
  JsonWriter& number(std::int64_t value);
  JsonWriter& number_or_null(std::optional<std::uint64_t> value);
  JsonWriter& number_or_null(std::optional<std::int64_t> value);
  JsonWriter& boolean(bool value);
  JsonWriter& null();
  // Text that is already JSON, written unchanged.
  JsonWriter& raw(std::string_view json);

 private:
  void before_value();

  std::string& out_;
  bool need_comma_ = false;
};

}  // namespace kestova
