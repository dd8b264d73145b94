#include "kestova/store/browse.h"

#include <algorithm>
#include <string>

#include "kestova/store/database.h"
#include "record_rows.h"
#include "search_text.h"

namespace kestova {

namespace {


constexpr std::string_view kAllocatedOrder =
    "allocated IS NULL ASC,length(allocated) DESC,allocated DESC,name COLLATE NOCASE,id";
constexpr std::string_view kLogicalOrder = "length(logical) DESC,logical DESC,name COLLATE NOCASE,id";
constexpr std::string_view kFolderFilter = "scan_id=?1 AND parent_id=?2";
constexpr std::string_view kSearchFilter = "scan_id=?1 AND id != 0 AND name LIKE ?2 ESCAPE '\\'";

// The answer names the root and the nearest ancestors only: every ancestor carries its whole path, so a whole
// chain grows with the square of its depth (39 MB at 200,000 levels), and a page shows no more than these.
Result<std::vector<NodeInfo>> load_ancestors(Connection& connection, std::string_view scan_id, const NodeInfo& node) {
  std::vector<NodeInfo> ancestors;
  std::optional<std::int64_t> parent = node.parentId;
  std::int64_t child = node.id;
  // A parent's id is always below its child's, so the ids fall at every step, and a loop (which no scan writes)
  // is caught at its first step upwards.
  while (parent && ancestors.size() < kNearestAncestors) {
    if (*parent < 0 || *parent >= child) return make_error(std::string(kInvalidFolderAncestry));
    child = *parent;
    auto next = load_node(connection, scan_id, *parent);
    if (!next) return std::move(next).take_error();
    parent = next->parentId;
    ancestors.push_back(std::move(*next));
  }
  if (parent) {
    auto root = load_node(connection, scan_id, 0);
    if (!root) return std::move(root).take_error();
    ancestors.push_back(std::move(*root));
  }
  std::reverse(ancestors.begin(), ancestors.end());
  return ancestors;
}

// The page's filter and its ?2, which is the node id in folder mode and the pattern in search mode.
struct PageFilter {
  std::string_view clause;
  std::int64_t node_id;
  std::optional<std::string> pattern;

  Status bind(Statement& statement, std::string_view scan_id) const {
    if (auto bound = statement.bind_text(1, scan_id); !bound) return bound;
    return pattern ? statement.bind_text(2, *pattern) : statement.bind_int64(2, node_id);
  }
};

Result<std::uint64_t> count_matches(Connection& connection, std::string_view scan_id, const PageFilter& filter) {
  auto query = Statement::prepare(connection, "SELECT COUNT(*) FROM nodes WHERE " + std::string(filter.clause));
  if (!query) return std::move(query).take_error();
  if (auto bound = filter.bind(*query, scan_id); !bound) return std::move(bound).take_error();
  auto row = query->step();
  if (!row) return std::move(row).take_error();
  if (!*row) return make_error("Query returned no rows");
  return static_cast<std::uint64_t>(query->column_int64(0));
}

Result<std::vector<NodeInfo>> load_page(Connection& connection, std::string_view scan_id, const PageFilter& filter,
                                        std::string_view order, std::uint32_t offset, std::uint32_t limit) {
  const std::string sql = "SELECT info FROM nodes WHERE " + std::string(filter.clause) + " ORDER BY " +
                          std::string(order) + " LIMIT ?3 OFFSET ?4";
  auto query = Statement::prepare(connection, sql);
  if (!query) return std::move(query).take_error();
  if (auto bound = filter.bind(*query, scan_id); !bound) return std::move(bound).take_error();
  if (auto bound = query->bind_int64(3, clamp_page_limit(limit)); !bound) return std::move(bound).take_error();
  if (auto bound = query->bind_int64(4, offset); !bound) return std::move(bound).take_error();
  return detail::collect_rows(*query, &detail::node_from_row);
}

}  // namespace

Result<BrowseResult> browse_folder(Connection& connection, std::string_view scan_id, std::int64_t node_id,
                                   std::string_view search, std::uint32_t offset, std::uint32_t limit,
                                   std::string_view metric) {
  auto node = load_node(connection, scan_id, node_id);
  if (!node) return std::move(node).take_error();
  auto ancestors = load_ancestors(connection, scan_id, *node);
  if (!ancestors) return std::move(ancestors).take_error();

  const std::string_view order = metric == "allocated" ? kAllocatedOrder : kLogicalOrder;
  std::string pattern = detail::like_contains_pattern(search);
  const PageFilter filter = detail::is_blank_search(search)
                                ? PageFilter{kFolderFilter, node_id, std::nullopt}
                                : PageFilter{kSearchFilter, node_id, std::move(pattern)};

  // The engine would read the pattern only up to a NUL; no name holds one, so such a search finds nothing.
  if (filter.pattern && search.find('\0') != std::string_view::npos) {
    return BrowseResult{std::move(*node), std::move(*ancestors), {}, 0};
  }
  auto total = count_matches(connection, scan_id, filter);
  if (!total) return std::move(total).take_error();
  auto page = load_page(connection, scan_id, filter, order, offset, limit);
  if (!page) return std::move(page).take_error();
  return BrowseResult{std::move(*node), std::move(*ancestors), std::move(*page), *total};
}

}  // namespace kestova
