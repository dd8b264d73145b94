// What each node id of a remote scan was first sent as. An entry may be sent again only with new totals:
// its parent, name, path and kind stay as first sent. A stream that changes them would leave the stored
// row and its record naming different entries, so the session refuses it.
//
// Memory: one id, one parent id and one digest per node; the name and path are kept only as a digest under
// a key chosen at random for each session, so the helper cannot aim for a digest it does not know.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "keyed_digest.h"
#include "kestova/common/result.h"
#include "kestova/scanner/scan_event.h"

namespace kestova {

class NodeIdentities {
 public:
  // With a fresh random key; fails only when the system gives no random bytes.
  static Result<NodeIdentities> open();

  // Whether `node` is its id's first sending or repeats what that one said; the first sending is kept.
  bool keeps_identity(const Node& node);

 private:
  struct Identity {
    std::optional<std::int64_t> parent_id;
    std::uint64_t digest;  // of the kind, name and path
  };

  explicit NodeIdentities(const DigestKey& key) : key_(key) {}
  std::uint64_t digest_of(const Node& node) const;

  DigestKey key_;
  std::unordered_map<std::int64_t, Identity> first_sent_;
};

}  // namespace kestova
