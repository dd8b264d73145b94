// Builds the tree through nlohmann's SAX interface, which reports integers and other numbers apart and
// lets the depth be bounded before any memory is spent on a deeper level.
#include "json_tree.h"

#include <nlohmann/json.hpp>

namespace kestova {
namespace {

class TreeBuilder {
 public:
  using json = nlohmann::json;

  explicit TreeBuilder(std::size_t max_depth) : max_depth_(max_depth) {}

  bool null() { return add(JsonTree{}) != nullptr; }
  bool boolean(bool value) {
    JsonTree node;
    node.type = JsonTree::Type::Boolean;
    node.boolean = value;
    return add(std::move(node)) != nullptr;
  }
  bool number_integer(json::number_integer_t value) {
    JsonTree node;
    node.type = JsonTree::Type::Negative;
    node.negative = value;
    return add(std::move(node)) != nullptr;
  }
  bool number_unsigned(json::number_unsigned_t value) {
    JsonTree node;
    node.type = JsonTree::Type::Unsigned;
    node.unsigned_value = value;
    return add(std::move(node)) != nullptr;
  }
  // Fractions, exponents and integers beyond 64 bits all arrive here.
  bool number_float(json::number_float_t, const json::string_t&) {
    JsonTree node;
    node.type = JsonTree::Type::NotInteger;
    return add(std::move(node)) != nullptr;
  }
  bool string(json::string_t& value) {
    JsonTree node;
    node.type = JsonTree::Type::String;
    node.text = std::move(value);
    return add(std::move(node)) != nullptr;
  }
  bool binary(json::binary_t&) { return fail("binary values are not JSON"); }
  bool start_object(std::size_t) { return open(JsonTree::Type::Object); }
  bool key(json::string_t& name) {
    pending_key_ = std::move(name);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(JsonTree::Type::Array); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    return fail(error.what());
  }

  const std::string& error() const { return error_; }
  JsonTree take_root() { return std::move(root_); }

 private:
  // Adds a value to the innermost open container (or as the root) and returns where it now lives.
  // Only the innermost container grows, so the pointers to the open ones stay valid.
  JsonTree* add(JsonTree value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    JsonTree& container = *open_.back();
    if (container.type == JsonTree::Type::Array) {
      container.items.push_back(std::move(value));
      return &container.items.back();
    }
    container.members.emplace_back(std::move(pending_key_), std::move(value));
    return &container.members.back().second;
  }

  bool open(JsonTree::Type type) {
    if (open_.size() >= max_depth_) return fail("nesting exceeds " + std::to_string(max_depth_) + " levels");
    JsonTree container;
    container.type = type;
    open_.push_back(add(std::move(container)));
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  bool fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }

  std::size_t max_depth_;
  JsonTree root_;
  std::vector<JsonTree*> open_;
  std::string pending_key_;
  std::string error_;
};

}  // namespace

Result<JsonTree> parse_json_tree(std::string_view text, std::size_t max_depth) {
  // The JSON parser would skip a byte-order mark; a line that starts with one is not a JSON text.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return make_error("unexpected byte-order mark");
  TreeBuilder builder(max_depth);
  bool parsed = false;
  try {
    parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const std::exception& error) {
    return make_error(error.what());
  }
  if (!parsed) return make_error(builder.error().empty() ? "invalid JSON" : builder.error());
  return builder.take_root();
}

}  // namespace kestova
