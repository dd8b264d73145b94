// Reads scan events written as JSON: an object tagged by its "event" member, or the array form (the tag,
// then the fields in declared order). Form only: ids, kinds, paths and order are the caller's to check.
#include <limits>

#include "json_tree.h"
#include "kestova/scanner.h"

namespace kestova {
namespace {

// Arrays and objects nest at most this deep, the event itself being the first level.
constexpr std::size_t kMaxDepth = 127;

using Type = JsonTree::Type;

// Reads the fields of one object or array, keeping the first failure. Object fields are found by exact
// name (a repeated one is refused, unknown keys are ignored); array fields by position after `offset`.
class FieldReader {
 public:
  // Only an array's length is checked here, since objects may carry unknown keys. A `finished`
  // event in array form needs offset 1 + 1 field = 2 elements, so `["finished"]` fails with
  // "expected 2 elements, found 1". The failure is stored like that of a field, so callers learn
  // of it through `failed()`.
  FieldReader(const JsonTree& source, std::size_t offset, std::size_t field_count)
      : source_(source), offset_(offset) {
    if (source.type == Type::Array && source.items.size() != offset + field_count) {
      fail("expected " + std::to_string(offset + field_count) + " elements, found " +
           std::to_string(source.items.size()));
    }
  }

  std::string text(std::size_t index, std::string_view name) {
    const JsonTree* value = required(index, name);
    // The empty result is a placeholder; the failure is already recorded, so callers must ask
    // `failed()` before using what they read.
    if (value == nullptr) return {};
    if (value->type != Type::String) return wrong_type(name, "a string"), std::string();
    return value->text;
  }
  std::optional<std::string> optional_text(std::size_t index, std::string_view name) {
    const JsonTree* value = optional(index, name);
    if (value == nullptr) return std::nullopt;
    // A wrong type is a failure even for an optional field. The nullopt looks the same as an
    // absent value, and `failed()` tells them apart.
    if (value->type != Type::String) return wrong_type(name, "a string"), std::nullopt;
    return value->text;
  }
  bool boolean(std::size_t index, std::string_view name) {
    const JsonTree* value = required(index, name);
    if (value == nullptr) return false;
    if (value->type != Type::Boolean) return wrong_type(name, "a boolean"), false;
    return value->boolean;
  }
  std::uint64_t unsigned_number(std::size_t index, std::string_view name) {
    // The 0 stands in after a recorded failure; a field that is really 0 leaves `failed()` false.
    return to_unsigned(required(index, name), name).value_or(0);
  }
  std::optional<std::uint64_t> optional_unsigned(std::size_t index, std::string_view name) {
    return to_unsigned(optional(index, name), name);
  }
  std::int64_t signed_number(std::size_t index, std::string_view name) {
    return to_signed(required(index, name), name).value_or(0);
  }
  std::optional<std::int64_t> optional_signed(std::size_t index, std::string_view name) {
    return to_signed(optional(index, name), name);
  }
  // The raw value of a nested field, for readers of their own.
  const JsonTree* nested(std::size_t index, std::string_view name) { return required(index, name); }

  bool failed() const { return !error_.empty(); }
  Error error() const { return make_error(error_); }
  void fail(std::string message) {
    // The first message stays because later reads still call this: after a bad `id`, `find` gives
    // nullptr and `required` reports the next field as missing, which is dropped here. The message
    // must not be empty, as an empty `error_` means no failure.
    if (error_.empty()) error_ = std::move(message);
  }

 private:
  // The field's value; nullptr when it is missing (or the reader has failed already).
  const JsonTree* find(std::size_t index, std::string_view name) {
    // Must come before the indexing below: an array of the wrong length has failed in the
    // constructor, and this keeps its missing elements from being touched.
    if (failed()) return nullptr;
    if (source_.type == Type::Array) return &source_.items[offset_ + index];
    const JsonTree* found = nullptr;
    // The loop goes on after a match, since stopping there would let a repeated field through.
    for (const auto& [key, value] : source_.members) {
      if (key != name) continue;
      if (found != nullptr) return fail("duplicate field `" + std::string(name) + "`"), nullptr;
      found = &value;
    }
    return found;
  }
  const JsonTree* required(std::size_t index, std::string_view name) {
    const JsonTree* value = find(index, name);
    // After a duplicate or an earlier failure this message is dropped, because `fail` keeps the
    // first one.
    if (value == nullptr) return fail("missing field `" + std::string(name) + "`"), nullptr;
    if (value->type == Type::Null) return wrong_type(name, "a value, not null"), nullptr;
    return value;
  }
  // Missing and null both mean absent.
  const JsonTree* optional(std::size_t index, std::string_view name) {
    // A duplicate is still refused here, through `find`. In the array form an absent value has to
    // be written as null, because the element count is fixed.
    const JsonTree* value = find(index, name);
    return value == nullptr || value->type == Type::Null ? nullptr : value;
  }
  std::optional<std::uint64_t> to_unsigned(const JsonTree* value, std::string_view name) {
    if (value == nullptr) return std::nullopt;
    if (value->type == Type::Unsigned) return value->unsigned_value;
    if (value->type == Type::Negative && value->negative == 0) return 0;  // written "-0"
    return wrong_type(name, "an integer from 0 to 18446744073709551615"), std::nullopt;
  }
  std::optional<std::int64_t> to_signed(const JsonTree* value, std::string_view name) {
    // Either the optional field is absent or `required` has recorded why there is no value, so
    // nothing is reported here.
    if (value == nullptr) return std::nullopt;
    if (value->type == Type::Negative) return value->negative;
    // The bound is tested before the cast: 9223372036854775807 passes, while 9223372036854775808
    // is refused and does not turn into a negative number.
    if (value->type == Type::Unsigned && value->unsigned_value <= std::numeric_limits<std::int64_t>::max()) {
      return static_cast<std::int64_t>(value->unsigned_value);
    }
    return wrong_type(name, "an integer from -9223372036854775808 to 9223372036854775807"), std::nullopt;
  }
  void wrong_type(std::string_view name, std::string_view expected) {
    fail("field `" + std::string(name) + "` must be " + std::string(expected));
  }

  // Held by reference, so the tree must outlive the reader.
  const JsonTree& source_;
  // 1 for an event array, whose tag comes first; 0 for event objects, where it has no effect, and
  // for nodes, which have no tag.
  std::size_t offset_;
  std::string error_;
};

Result<Node> read_node(const JsonTree& value) {
  // Tested before a reader is made, because `find` treats whatever is not an array as an object
  // and would report a number as a missing `id`.
  if (value.type != Type::Object && value.type != Type::Array) {
    return make_error("a node must be an object or an array");
  }
  // The 12 must match the reads below, whose indexes run from 0 to 11 in the array order. Adding a
  // field means changing both, and it changes the length accepted for node arrays.
  FieldReader reader(value, 0, 12);
  Node node;
  node.id = reader.signed_number(0, "id");
  node.parentId = reader.optional_signed(1, "parentId");
  node.name = reader.text(2, "name");
  node.path = reader.text(3, "path");
  node.kind = reader.text(4, "kind");
  node.logicalBytes = reader.unsigned_number(5, "logicalBytes");
  node.allocatedBytes = reader.optional_unsigned(6, "allocatedBytes");
  node.files = reader.unsigned_number(7, "files");
  node.directories = reader.unsigned_number(8, "directories");
  node.modified = reader.optional_text(9, "modified");
  node.complete = reader.boolean(10, "complete");
  node.shared = reader.boolean(11, "shared");
  // One check covers the length and all twelve reads; until here `node` may hold placeholder
  // values.
  if (reader.failed()) return reader.error();
  return node;
}

// The fields of the tagged variant, read from `source` (the event object, or the array after its tag).
Result<ScanEvent> read_variant(std::string_view tag, const JsonTree& source, std::size_t offset) {
  if (tag == "node") {
    FieldReader reader(source, offset, 1);
    const JsonTree* value = reader.nested(0, "node");
    // Must stay ahead of `*value`: `nested` returns nullptr exactly when a failure has been
    // recorded.
    if (reader.failed()) return reader.error();
    auto node = read_node(*value);
    if (!node) return std::move(node).take_error();
    return ScanEvent(NodeEvent{std::move(*node)});
  }
  if (tag == "issue") {
    FieldReader reader(source, offset, 3);
    // Braces evaluate their elements from left to right, so with several bad fields the one
    // reported is the first in declared order.
    IssueEvent issue{reader.text(0, "path"), reader.text(1, "kind"), reader.text(2, "message")};
    if (reader.failed()) return reader.error();
    return ScanEvent(std::move(issue));
  }
  if (tag == "progress") {
    FieldReader reader(source, offset, 5);
    ProgressEvent progress;
    progress.entries = reader.unsigned_number(0, "entries");
    progress.files = reader.unsigned_number(1, "files");
    progress.directories = reader.unsigned_number(2, "directories");
    progress.logicalBytes = reader.unsigned_number(3, "logicalBytes");
    progress.currentPath = reader.text(4, "currentPath");
    if (reader.failed()) return reader.error();
    return ScanEvent(std::move(progress));
  }
  if (tag == "finished") {
    FieldReader reader(source, offset, 1);
    FinishedEvent finished{reader.boolean(0, "cancelled")};
    if (reader.failed()) return reader.error();
    return ScanEvent(finished);
  }
  return make_error("unknown event `" + std::string(tag) + "`");
}

Result<ScanEvent> read_event_object(const JsonTree& object) {
  const JsonTree* tag = nullptr;
  // Looks at all members, so the tag may stand anywhere in the object and a second one is noticed.
  for (const auto& [key, value] : object.members) {
    if (key != "event") continue;
    if (tag != nullptr) return make_error("duplicate field `event`");
    tag = &value;
  }
  if (tag == nullptr) return make_error("missing field `event`");
  if (tag->type != Type::String) return make_error("field `event` must be a string");
  // The whole object is passed on; its `event` member is then just another unknown key to the
  // reader.
  return read_variant(tag->text, object, 0);
}

Result<ScanEvent> read_event_array(const JsonTree& array) {
  // The emptiness test has to come first, as `front()` on an empty vector is undefined.
  if (array.items.empty() || array.items.front().type != Type::String) {
    return make_error("an event array must start with its tag");
  }
  return read_variant(array.items.front().text, array, 1);
}

}  // namespace

Result<ScanEvent> scan_event_from_json(std::string_view text) {
  // The tree lives until this function returns. The readers below keep references into it, while
  // `text` hands out strings of its own, so the event does not depend on it.
  auto tree = parse_json_tree(text, kMaxDepth);
  if (!tree) return std::move(tree).take_error();
  if (tree->type == Type::Object) return read_event_object(*tree);
  if (tree->type == Type::Array) return read_event_array(*tree);
  return make_error("an event must be a JSON object or array");
}

Result<Node> node_from_json(std::string_view text) {
  auto tree = parse_json_tree(text, kMaxDepth);
  if (!tree) return std::move(tree).take_error();
  // Accepts both the object and the 12-element array form; a top-level null is refused by the type
  // check in `read_node`.
  return read_node(*tree);
}

}  // namespace kestova
