// Decoding of one command call's arguments, key by key, with the shell's invalid-arguments error that
// names the key and the command. Private to the command layer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kestova/common/result.h"
#include "kestova/store/records.h"

namespace kestova {

class CommandArgs {
 public:
  // `payload` is the call's argument text; text that is not JSON counts as raw bytes.
  CommandArgs(std::string_view command, std::string_view payload);

  Result<std::string> text(std::string_view key) const;
  Result<std::int64_t> signed64(std::string_view key) const;
  Result<std::uint32_t> unsigned32(std::string_view key) const;
  Result<std::uint16_t> unsigned16(std::string_view key) const;
  // The `request` argument of start_scan, read by the store's scan request reader.
  Result<ScanRequest> request() const;

  // The value under `key`, present and not checked further, or nullptr when absent. Raw bytes have none.
  const nlohmann::json* member(std::string_view key) const;
  bool raw() const { return raw_; }
  const std::string& command() const { return command_; }

  // The invalid-arguments error for `key` with `reason`.
  Error invalid(std::string_view key, std::string_view reason) const;

 private:
  // The value under `key` when it is present and not null, or the error for its absence.
  Result<const nlohmann::json*> present(std::string_view key, std::string_view expected) const;
  Result<std::uint64_t> bounded(std::string_view key, std::string_view expected, std::uint64_t max) const;

  std::string command_;
  nlohmann::json payload_;
  bool raw_ = false;
};

// How a JSON value reads in a type error: "string \"5\"", "integer `-1`", "floating point `1.5`", "null", ...
std::string describe_json_value(const nlohmann::json& value);

}  // namespace kestova
