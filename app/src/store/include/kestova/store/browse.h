// Folder browsing and name search: one node, its ancestors, one page of its children (or of the scan's
// nodes whose names contain the search text) in either size order, and the total.
//
// Read only; opens no transaction, so each statement sees the latest commit when it starts.
// Threading: the connection's thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kestova/common/result.h"
#include "kestova/store/records.h"
#include "kestova/store/sqlite.h"

namespace kestova {

inline constexpr std::string_view kInvalidFolderAncestry = "Invalid folder ancestry.";

// How many of a node's nearest ancestors an answer holds besides the root: `ancestors` is the root, then these,
// nearest last. A chain with a gap after the root is known by the first one's parent id.
inline constexpr std::size_t kNearestAncestors = 8;

// `metric` "allocated" (exactly) orders by allocated size, anything else by logical size. A search text
// that is blank after trimming Unicode white space browses the folder; otherwise the page is the search.
// The limit is clamped to 1..500.
Result<BrowseResult> browse_folder(Connection& connection, std::string_view scan_id, std::int64_t node_id,
                                   std::string_view search, std::uint32_t offset, std::uint32_t limit,
                                   std::string_view metric);

}  // namespace kestova
