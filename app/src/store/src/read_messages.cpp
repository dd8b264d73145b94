/*
 * Composes the error texts for reading JSON, as plain string building without shared state. The
 * describe functions word the value that was found, and their result is meant as the `unexpected`
 * part of the type and value messages.
 */
#include "kestova/store/read_messages.h"

namespace kestova {

namespace {

// The key is copied unchanged, so a backquote inside it is not escaped.
std::string quoted_key(std::string_view key) {
  std::string text = "`";
  text.append(key);
  text += '`';
  return text;
}

// With "invalid type: ", describe_integer(5) and "a string" this gives "invalid type: integer `5`,
// expected a string".
std::string unexpected_expected(std::string_view lead, std::string_view unexpected, std::string_view expected) {
  std::string text(lead);
  text.append(unexpected);
  text += ", expected ";
  text.append(expected);
  return text;
}

}  // namespace

std::string missing_field_message(std::string_view key) { return "missing field " + quoted_key(key); }

std::string duplicate_field_message(std::string_view key) { return "duplicate field " + quoted_key(key); }

std::string invalid_type_message(std::string_view unexpected, std::string_view expected) {
  return unexpected_expected("invalid type: ", unexpected, expected);
}

std::string invalid_value_message(std::string_view unexpected, std::string_view expected) {
  return unexpected_expected("invalid value: ", unexpected, expected);
}

std::string invalid_length_message(std::uint64_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string trailing_characters_message() { return "trailing characters"; }

std::string end_of_input_message() { return "EOF while parsing a value"; }

std::string byte_order_mark_message() { return "syntax error while parsing value - unexpected byte order mark"; }

std::string describe_integer(std::int64_t value) { return "integer `" + std::to_string(value) + "`"; }

// Same wording as the signed form, for values above 2^63-1 that an int64 cannot hold.
std::string describe_unsigned(std::uint64_t value) { return "integer `" + std::to_string(value) + "`"; }

// Takes the number as text, so the message shows the digits it was given, without rounding.
std::string describe_float(std::string_view literal) { return "floating point `" + std::string(literal) + "`"; }

}  // namespace kestova
