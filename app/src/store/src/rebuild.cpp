/*
 * Recomputes the stored sums of each directory in a scan from the rows of its direct children,
 * then copies the root's sums into the scan record. The walk goes from the highest directory id
 * down and saves a changed directory before moving on. A parent therefore picks up the new sums of
 * its child directories, provided that they have higher ids than the parent. Nothing here opens a
 * transaction, so rows saved before an error are not undone by this code.
 */
#include "kestova/store/rebuild.h"

#include <limits>

#include "byte_total.h"
#include "kestova/common/saturating.h"
#include "kestova/store/database.h"
#include "kestova/store/record_readers.h"

namespace kestova {

namespace {

// Run anew each round with the last id as ?2; the strict comparison keeps that directory from
// coming up twice.
constexpr std::string_view kNextDirectorySql =
    "SELECT id,info FROM nodes WHERE scan_id=?1 AND kind='directory' AND id<?2 ORDER BY id DESC LIMIT 1";
// Direct children only; deeper levels are already contained in the sums of the child directories.
constexpr std::string_view kChildrenSql = "SELECT info FROM nodes WHERE scan_id=?1 AND parent_id=?2";

// The sums over one directory's children.
struct ChildTotals {
  std::uint64_t logical = 0;
  std::optional<std::uint64_t> allocated;  // nothing once any part is unknown or it overflows
  std::uint64_t files = 0;
  std::uint64_t directories = 0;

  // An unreadable or overflowing logical sum is an error and ends the rebuild, while an allocated
  // sum may become unknown.
  Status add(const NodeInfo& child) {
    auto logical_part = detail::parse_byte_total(child.logicalBytes);
    if (!logical_part) return make_error(std::string(kInvalidByteTotal));
    // Compares with the room left, since an unsigned addition would wrap. With logical at 2^64-10
    // the room is 9: a part of 9 fits, a part of 10 is refused.
    if (*logical_part > std::numeric_limits<std::uint64_t>::max() - logical) {
      return make_error(std::string(kByteTotalOutOfRange));
    }
    logical += *logical_part;
    // Once the allocated sum is unknown, the children's allocated texts are no longer read.
    if (allocated) {
      if (auto added = add_allocated(child.allocatedBytes); !added) return added;
    }
    files = saturating_add(files, child.files);
    // A child directory counts itself as well as those below it: one that holds 2 directories adds
    // 3. The counts stop at the maximum instead of failing.
    directories = saturating_add(directories, saturating_add(child.directories, child.kind == "directory" ? 1 : 0));
    return {};
  }

 private:
  // Needs `allocated` to hold a value, which add checks before the call, because the sum below
  // dereferences it.
  Status add_allocated(const std::optional<std::string>& text) {
    if (!text) {
      allocated.reset();
      return {};
    }
    auto part = detail::parse_byte_total(*text);
    if (!part) return make_error(std::string(kInvalidAllocatedTotal));
    // An overflowing allocated sum is unknown, not an error.
    if (*part > std::numeric_limits<std::uint64_t>::max() - *allocated) {
      allocated.reset();
    } else {
      *allocated += *part;
    }
    return {};
  }
};

struct StoredDirectory {
  std::int64_t id;  // the key column: what the cursor walks and the children name as parent
  NodeInfo node;
};

// The directory below `cursor` with the highest id, or nothing when none is left.
Result<std::optional<StoredDirectory>> next_directory(Connection& connection, std::string_view scan_id, std::int64_t cursor) {
  auto query = Statement::prepare(connection, kNextDirectorySql);
  if (!query) return std::move(query).take_error();
  if (auto bound = query->bind_text(1, scan_id); !bound) return std::move(bound).take_error();
  if (auto bound = query->bind_int64(2, cursor); !bound) return std::move(bound).take_error();
  auto row = query->step();
  if (!row) return std::move(row).take_error();
  // An empty optional is the normal end of the walk, distinct from an error.
  if (!*row) return std::optional<StoredDirectory>();
  auto text = query->column_text(1);
  if (!text) return std::move(text).take_error();
  auto node = node_info_from_json(*text);
  if (!node) return std::move(node).take_error();
  return std::optional<StoredDirectory>(StoredDirectory{query->column_int64(0), std::move(*node)});
}

Result<ChildTotals> sum_children(Connection& connection, std::string_view scan_id, const StoredDirectory& directory) {
  ChildTotals totals;
  // A directory stored with an unknown allocated size stays unknown, whatever its children say.
  // One with a known size starts at 0 and keeps that when it has no children.
  if (directory.node.allocatedBytes) totals.allocated = 0;
  auto query = Statement::prepare(connection, kChildrenSql);
  if (!query) return std::move(query).take_error();
  if (auto bound = query->bind_text(1, scan_id); !bound) return std::move(bound).take_error();
  if (auto bound = query->bind_int64(2, directory.id); !bound) return std::move(bound).take_error();
  for (;;) {
    auto row = query->step();
    if (!row) return std::move(row).take_error();
    if (!*row) return totals;
    auto text = query->column_text(0);
    if (!text) return std::move(text).take_error();
    auto child = node_info_from_json(*text);
    if (!child) return std::move(child).take_error();
    if (auto added = totals.add(*child); !added) return std::move(added).take_error();
  }
}

// Whether the rebuild leaves the stored row as it is.
bool same_totals(const NodeInfo& stored, const NodeInfo& rebuilt) {
  // Compares just the fields the rebuild can change, so an unchanged directory costs no write.
  return stored.logicalBytes == rebuilt.logicalBytes && stored.allocatedBytes == rebuilt.allocatedBytes &&
         stored.files == rebuilt.files && stored.directories == rebuilt.directories &&
         stored.complete == rebuilt.complete;
}

}  // namespace

// Returns the root node after the walk. An error from any step, or from after_directory, ends it
// at once.
Result<NodeInfo> rebuild_directory_totals(Connection& connection, std::string_view scan_id,
                                          const RebuildStep& after_directory) {
  std::int64_t cursor = std::numeric_limits<std::int64_t>::max();
  // Each round moves the cursor strictly down through the stored directory ids, so the loop ends.
  for (;;) {
    auto directory = next_directory(connection, scan_id, cursor);
    if (!directory) return std::move(directory).take_error();
    // No directory is left below the cursor, so the root, id 0, is loaded with the sums saved for
    // it.
    if (!directory->has_value()) return load_node(connection, scan_id, 0);
    cursor = (*directory)->id;
    auto totals = sum_children(connection, scan_id, **directory);
    if (!totals) return std::move(totals).take_error();
    // A copy, taken before the changes: `node` refers to the same record and would otherwise be
    // compared with itself.
    const NodeInfo stored = (*directory)->node;
    NodeInfo& node = (*directory)->node;
    node.logicalBytes = format_byte_count(totals->logical);
    node.allocatedBytes = totals->allocated ? std::optional(format_byte_count(*totals->allocated)) : std::nullopt;
    node.files = totals->files;
    node.directories = totals->directories;
    // The root is marked incomplete whatever its sums are; other directories keep their stored
    // flag.
    if (cursor == 0) node.complete = false;
    if (!same_totals(stored, node)) {
      if (auto saved = save_node(connection, scan_id, node); !saved) return std::move(saved).take_error();
    }
    // The step is optional and also runs for directories whose row needed no save.
    if (after_directory) {
      if (auto stepped = after_directory(); !stepped) return std::move(stepped).take_error();
    }
  }
}

void copy_root_totals(const NodeInfo& root, ScanInfo& scan) {
  scan.logicalBytes = root.logicalBytes;
  scan.allocatedBytes = root.allocatedBytes;
  scan.files = root.files;
  scan.directories = root.directories;
}

// Updates `scan` in memory only; storing it is left to the caller. The entry count comes from the
// node rows, not from the root's sums, and issueCount and status stay as they are.
Status rebuild_scan_totals(Connection& connection, ScanInfo& scan, const RebuildStep& after_directory) {
  auto root = rebuild_directory_totals(connection, scan.id, after_directory);
  if (!root) return std::move(root).take_error();
  copy_root_totals(*root, scan);
  auto entries = query_count(connection, kCountScanNodesSql, scan.id);
  if (!entries) return std::move(entries).take_error();
  scan.entries = *entries;
  return {};
}

}  // namespace kestova
