/*
 * Remembers what each node id was first sent as and tells whether a later sending agrees,
 * comparing the parent id directly and the kind, name and path through one keyed digest.
 */
#include "node_identities.h"

#include <string>
#include <utility>

namespace kestova {

Result<NodeIdentities> NodeIdentities::open() {
  Result<DigestKey> key = random_digest_key();
  if (!key) return std::move(key).take_error();
  return NodeIdentities(*key);
}

std::uint64_t NodeIdentities::digest_of(const Node& node) const {
  // Each text is preceded by its length, so no two different triples make the same bytes.
  std::string bytes;
  bytes.reserve(node.kind.size() + node.name.size() + node.path.size() + 3 * sizeof(std::size_t));
  for (const std::string* text : {&node.kind, &node.name, &node.path}) {
    const std::size_t size = text->size();
    // Without the lengths, name "ab" with path "c" and name "a" with path "bc" would both append
    // "abc".
    bytes.append(reinterpret_cast<const char*>(&size), sizeof(size));
    bytes.append(*text);
  }
  return keyed_digest(key_, bytes);
}

bool NodeIdentities::keeps_identity(const Node& node) {
  const Identity identity{node.parentId, digest_of(node)};
  // try_emplace leaves an existing entry untouched, so later sendings are compared with the first
  // one.
  const auto [kept, first] = first_sent_.try_emplace(node.id, identity);
  if (first) return true;
  return kept->second.parent_id == identity.parent_id && kept->second.digest == identity.digest;
}

}  // namespace kestova
