// The wording of every reading error, in one place: the readers and the command layer supply key names
// and expectation texts, these functions supply the words around them.
//
// Threading: pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestova {

std::string missing_field_message(std::string_view key);      // missing field `key`
std::string duplicate_field_message(std::string_view key);    // duplicate field `key`
// invalid type: UNEXPECTED, expected EXPECTED
std::string invalid_type_message(std::string_view unexpected, std::string_view expected);
// invalid value: UNEXPECTED, expected EXPECTED
std::string invalid_value_message(std::string_view unexpected, std::string_view expected);
// invalid length N, expected EXPECTED
std::string invalid_length_message(std::uint64_t length, std::string_view expected);
std::string trailing_characters_message();
std::string end_of_input_message();
std::string byte_order_mark_message();  // a text that starts with a UTF-8 byte-order mark

// Descriptions of the unexpected value.
std::string describe_integer(std::int64_t value);
std::string describe_unsigned(std::uint64_t value);
std::string describe_float(std::string_view literal);

}  // namespace kestova
