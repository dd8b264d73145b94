#include "node_identities.h"

#include <cstring>
#include <span>
#include <string>
#include <utility>

#include "kestova/platform/secure_random.h"

namespace kestova {

Result<NodeIdentities> NodeIdentities::open() {
  std::uint8_t bytes[sizeof(DigestKey)];
  if (Status filled = fill_secure_random(std::span<std::uint8_t>(bytes)); !filled) return std::move(filled).take_error();
  DigestKey key{};
  std::memcpy(key.data(), bytes, sizeof(bytes));
  return NodeIdentities(key);
}

std::uint64_t NodeIdentities::digest_of(const Node& node) const {
  // Each text is preceded by its length, so no two different triples make the same bytes.
  std::string bytes;
  bytes.reserve(node.kind.size() + node.name.size() + node.path.size() + 3 * sizeof(std::size_t));
  for (const std::string* text : {&node.kind, &node.name, &node.path}) {
    const std::size_t size = text->size();
    bytes.append(reinterpret_cast<const char*>(&size), sizeof(size));
    bytes.append(*text);
  }
  return keyed_digest(key_, bytes);
}

bool NodeIdentities::keeps_identity(const Node& node) {
  const Identity identity{node.parentId, digest_of(node)};
  const auto [kept, first] = first_sent_.try_emplace(node.id, identity);
  if (first) return true;
  return kept->second.parent_id == identity.parent_id && kept->second.digest == identity.digest;
}

}  // namespace kestova
