/*
 * Turns the text of one command call into typed arguments, or into an error that names the command
 * and the key. The constructor parses the payload once. The readers of single values then go
 * through present, which settles raw bytes, absence and null, before they check type and range.
 * The pointers that member and present hand out lead into the parsed payload, so they must not
 * outlive the CommandArgs object.
 */
#include "src/command_args.h"

#include <limits>

#include "kestova/store/argument_error.h"
#include "kestova/store/read_messages.h"
#include "kestova/store/record_readers.h"

namespace kestova {

std::string describe_json_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case nlohmann::json::value_t::number_integer: return describe_integer(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned: return describe_unsigned(value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float: return describe_float(value.dump());
    case nlohmann::json::value_t::string: return "string " + value.dump();
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    // Left for the binary and discarded types, which a member of parsed JSON text never has.
    default: return "a value";
  }
}

CommandArgs::CommandArgs(std::string_view command, std::string_view payload) : command_(command) {
  // With exceptions off, a parse failure yields a discarded value instead of throwing; empty text
  // is such a failure too.
  payload_ = nlohmann::json::parse(payload, nullptr, /*allow_exceptions=*/false);
  raw_ = payload_.is_discarded();
}

Error CommandArgs::invalid(std::string_view key, std::string_view reason) const {
  return make_error(invalid_argument_error(command_, key, reason));
}

const nlohmann::json* CommandArgs::member(std::string_view key) const {
  // Valid JSON that is not an object, such as [1], has no keys, so the readers report the key as
  // missing and not as raw bytes.
  if (raw_ || !payload_.is_object()) return nullptr;
  const auto found = payload_.find(key);
  return found == payload_.end() ? nullptr : &*found;
}

Result<const nlohmann::json*> CommandArgs::present(std::string_view key, std::string_view expected) const {
  // Tested before member is asked, since member also answers nullptr for raw bytes and would make
  // them look like a missing key.
  if (raw_) {
    return invalid(key, "command " + command_ + " expected a value for key " + std::string(key) +
                            " but the call carried raw bytes");
  }
  const nlohmann::json* value = member(key);
  if (value == nullptr) return invalid(key, missing_argument_message(command_, key));
  if (value->is_null()) return invalid(key, invalid_type_message("null", expected));
  return value;
}

Result<std::string> CommandArgs::text(std::string_view key) const {
  Result<const nlohmann::json*> value = present(key, "a string");
  if (!value) return std::move(value).take_error();
  if (!(*value)->is_string()) {
    return invalid(key, invalid_type_message(describe_json_value(**value), "a string"));
  }
  return (*value)->get<std::string>();
}

Result<std::int64_t> CommandArgs::signed64(std::string_view key) const {
  Result<const nlohmann::json*> value = present(key, "i64");
  if (!value) return std::move(value).take_error();
  const nlohmann::json& number = **value;
  // The parser stores integers without a minus sign as unsigned, and is_number_integer is true for
  // those as well, so this case has to come first. 9223372036854775807 passes; 9223372036854775808
  // is refused here instead of turning negative in the cast.
  if (number.is_number_unsigned()) {
    const auto magnitude = number.get<std::uint64_t>();
    if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return invalid(key, invalid_value_message(describe_json_value(number), "i64"));
    }
    return static_cast<std::int64_t>(magnitude);
  }
  if (number.is_number_integer()) return number.get<std::int64_t>();
  // Floats end here, even 1.0, and so do integers too large for 64 bits, because the parser keeps
  // those as floats.
  return invalid(key, invalid_type_message(describe_json_value(number), "i64"));
}

Result<std::uint64_t> CommandArgs::bounded(std::string_view key, std::string_view expected,
                                           std::uint64_t max) const {
  Result<const nlohmann::json*> value = present(key, expected);
  if (!value) return std::move(value).take_error();
  const nlohmann::json& number = **value;
  if (!number.is_number_integer()) {
    return invalid(key, invalid_type_message(describe_json_value(number), expected));
  }
  // JSON's -0 arrives as a signed integer; it is 0, as the record readers read it.
  const bool negative = !number.is_number_unsigned() && number.get<std::int64_t>() < 0;
  // With a max of 65535, the value 65535 passes while 65536 and -1 are value errors; 1.5 has
  // already failed above as a type error.
  if (negative || number.get<std::uint64_t>() > max) {
    return invalid(key, invalid_value_message(describe_json_value(number), expected));
  }
  return number.get<std::uint64_t>();
}

Result<std::uint32_t> CommandArgs::unsigned32(std::string_view key) const {
  Result<std::uint64_t> value = bounded(key, "u32", std::numeric_limits<std::uint32_t>::max());
  if (!value) return std::move(value).take_error();
  // bounded has capped the value at the target type's maximum, so the narrowing loses nothing.
  return static_cast<std::uint32_t>(*value);
}

Result<std::uint16_t> CommandArgs::unsigned16(std::string_view key) const {
  Result<std::uint64_t> value = bounded(key, "u16", std::numeric_limits<std::uint16_t>::max());
  if (!value) return std::move(value).take_error();
  return static_cast<std::uint16_t>(*value);
}

Result<ScanRequest> CommandArgs::request() const {
  // present tests raw_ first, so this call is certain to hold an error to take. Otherwise the
  // whole payload is passed on, not just the value under the key.
  if (raw_) return present("request", "struct ScanRequest").take_error();
  return scan_request_arg(payload_);
}

}  // namespace kestova
