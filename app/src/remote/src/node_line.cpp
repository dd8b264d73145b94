/*
 * Reads one fixed-shape node line from left to right without building a JSON tree. FixedLine is a
 * cursor over the text: each reader takes its value off the front, and the member helpers pair it
 * with the literal key before it. node_event_of_fixed_line chains them in the one accepted order
 * and gives up at the first mismatch, so a half-filled node never leaves it.
 */
#include "node_line.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace kestova {
namespace {

constexpr std::size_t kLongestInteger = 19;  // every 19-digit number fits in 64 bits unsigned

class FixedLine {
 public:
  explicit FixedLine(std::string_view line) : rest_(line) {}

  // Takes the text off only when it matches. A failed try leaves the cursor in place, which lets
  // boolean try "false" after "true" and nullable_member try a value after "null".
  bool literal(std::string_view text) {
    if (rest_.substr(0, text.size()) != text) return false;
    rest_.remove_prefix(text.size());
    return true;
  }
  bool at_end() const { return rest_.empty(); }

  // Digits with no leading zero (but for 0 itself), as JSON writes them.
  std::optional<std::uint64_t> unsigned_number() {
    std::size_t digits = 0;
    std::uint64_t value = 0;
    while (digits < rest_.size() && rest_[digits] >= '0' && rest_[digits] <= '9') {
      value = value * 10 + static_cast<std::uint64_t>(rest_[digits] - '0');
      ++digits;
      // The 20th digit may already have wrapped `value`, but it is dropped here. Even a 20-digit
      // number that would fit is left to the general reader.
      if (digits > kLongestInteger) return std::nullopt;
    }
    // "0" passes, "007" does not. A minus sign counts as no digits, so negative numbers end here
    // too.
    if (digits == 0 || (digits > 1 && rest_.front() == '0')) return std::nullopt;
    rest_.remove_prefix(digits);
    return value;
  }
  std::optional<std::int64_t> signed_number() {
    auto value = unsigned_number();
    // 9223372036854775807 is the largest accepted; one more still fits the unsigned type but would
    // turn negative in the cast.
    if (!value || *value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(*value);
  }

  // A quoted text of printable ASCII without escapes.
  std::optional<std::string> text() {
    if (!literal("\"")) return std::nullopt;
    for (std::size_t i = 0; i < rest_.size(); ++i) {
      const char c = rest_[i];
      if (c == '"') {
        std::string value(rest_.substr(0, i));
        rest_.remove_prefix(i + 1);
        return value;
      }
      // Bytes from 0x80 up are refused whether char is signed or not: they compare either below
      // 0x20 or above 0x7e.
      if (c < 0x20 || c > 0x7e || c == '\\') return std::nullopt;
    }
    // The line ended before the closing quote.
    return std::nullopt;
  }

  std::optional<bool> boolean() {
    if (literal("true")) return true;
    if (literal("false")) return false;
    return std::nullopt;
  }

 private:
  std::string_view rest_;
};

// Reads the member called `name` into `out`.
template <typename Value, typename Read>
bool member(FixedLine& line, std::string_view name, Value& out, Read read) {
  if (!line.literal(name)) return false;
  auto value = read();
  if (!value) return false;
  out = std::move(*value);
  return true;
}

// The same for a member whose value may also be null, which leaves `out` without a value.
template <typename Value, typename Read>
bool nullable_member(FixedLine& line, std::string_view name, std::optional<Value>& out, Read read) {
  if (!line.literal(name)) return false;
  if (line.literal("null")) {
    out.reset();
    return true;
  }
  // The name is already consumed, and an empty literal matches at any position, so member goes
  // straight to the value.
  return member(line, "", out, read);
}

}  // namespace

std::optional<ScanEvent> node_event_of_fixed_line(std::string_view text) {
  FixedLine line(text);
  Node node;
  const auto unsigned_number = [&line] { return line.unsigned_number(); };
  const auto signed_number = [&line] { return line.signed_number(); };
  const auto quoted = [&line] { return line.text(); };
  const auto boolean = [&line] { return line.boolean(); };
  // && runs the reads strictly in this order, each continuing where the last one stopped. A
  // missing, extra or reordered member fails the next literal, and at_end refuses anything after
  // the closing braces, even a space.
  const bool read = member(line, "{\"event\":\"node\",\"node\":{\"id\":", node.id, signed_number) &&
                    nullable_member(line, ",\"parentId\":", node.parentId, signed_number) &&
                    member(line, ",\"name\":", node.name, quoted) && member(line, ",\"path\":", node.path, quoted) &&
                    member(line, ",\"kind\":", node.kind, quoted) &&
                    member(line, ",\"logicalBytes\":", node.logicalBytes, unsigned_number) &&
                    nullable_member(line, ",\"allocatedBytes\":", node.allocatedBytes, unsigned_number) &&
                    member(line, ",\"files\":", node.files, unsigned_number) &&
                    member(line, ",\"directories\":", node.directories, unsigned_number) &&
                    nullable_member(line, ",\"modified\":", node.modified, quoted) &&
                    member(line, ",\"complete\":", node.complete, boolean) &&
                    member(line, ",\"shared\":", node.shared, boolean) && line.literal("}}") && line.at_end();
  if (!read) return std::nullopt;
  return ScanEvent(NodeEvent{std::move(node)});
}

}  // namespace kestova
