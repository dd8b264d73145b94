// A small tree of one JSON text that keeps what the event reader must see and a usual document type
// loses: every member of an object in order (so a repeated key can be refused) and whether a number was
// written as a plain integer (so a fraction or an exponent can be refused even when the value is whole).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kestova/common/result.h"

namespace kestova {

struct JsonTree {
  enum class Type { Null, Boolean, Negative, Unsigned, NotInteger, String, Array, Object };

  Type type = Type::Null;
  bool boolean = false;
  std::int64_t negative = 0;  // Type::Negative: an integer written with a minus sign
  std::uint64_t unsigned_value = 0;
  std::string text;
  std::vector<JsonTree> items;
  std::vector<std::pair<std::string, JsonTree>> members;
};

// Parses exactly one JSON value (white space around it allowed). Arrays and objects may nest
// `max_depth` levels, the outermost being the first.
Result<JsonTree> parse_json_tree(std::string_view text, std::size_t max_depth);

}  // namespace kestova
