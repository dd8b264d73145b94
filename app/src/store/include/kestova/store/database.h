// The scan database scans.db: connections, the record operations, the transaction and count statements.
//
// Every operation takes an open connection and returns its result or an error text for the user. The
// store keeps no state, no threads and no locks. It never begins, commits or rolls back on its own: the
// caller owns the transaction. Statements are prepared per call and finalised before the call returns
// (the scan job's kept statements in kept_statements.h are the one exception).
//
// Threading: a Connection belongs to the thread that opened it and is never shared.
#pragma once

#include <chrono>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kestova/common/result.h"
#include "kestova/store/records.h"
#include "kestova/store/sqlite.h"

namespace kestova {

// The schema batch that start-up applies: both pragmas on the first line, the statements joined by a line
// break and eight spaces.
extern const std::string_view kSchemaSql;

// Transaction batches that other operations run with execute_batch.
inline constexpr std::string_view kBeginImmediate = "BEGIN IMMEDIATE";
inline constexpr std::string_view kCommitBeginImmediate = "COMMIT; BEGIN IMMEDIATE;";
inline constexpr std::string_view kCommit = "COMMIT";
inline constexpr std::string_view kRollback = "ROLLBACK";
inline constexpr std::string_view kBeginDeferred = "BEGIN DEFERRED";

// The count and existence queries, ?1 = scan id.
inline constexpr std::string_view kCountScanNodesSql = "SELECT COUNT(*) FROM nodes WHERE scan_id=?1";
inline constexpr std::string_view kCountScanIssuesSql = "SELECT COUNT(*) FROM issues WHERE scan_id=?1";
inline constexpr std::string_view kRootStoredSql = "SELECT EXISTS(SELECT 1 FROM nodes WHERE scan_id=?1 AND id=0)";

// The store's own messages.
inline constexpr std::string_view kScanNotFound = "This scan could not be found.";
inline constexpr std::string_view kFolderNotAvailable = "This folder is not available yet.";

// How a connection reaches the file. `read_only` is for a disk too full for the WAL journal's two companion
// files: the file is read as it stands, without them and without locks, and nothing can be written. That is
// sound only while no other connection writes: once a -wal file shows one (space was freed and another
// process started), an ordinary connection is opened in its place, which sees that writer's commits.
enum class StoreAccess { read_write, read_only };

// How long a statement retries a locked database before it fails as busy, on every connection.
inline constexpr int kBusyTimeoutMillis = 10000;

// Opens (and creates) the database read-write, the path taken as a plain file name (never a URI), without
// the engine's internal mutex, with the 10-second busy time-out. Issues no pragma and creates no table.
// Opened `read_only`, the file must exist and is never created or changed.
Result<Connection> open_store(const std::string& path, StoreAccess access = StoreAccess::read_write);

// Applies kSchemaSql (start-up only). Processes that make a new file at the same moment all succeed: the
// batch is run again while the store is busy, at most for the busy time-out in all.
Status apply_schema(Connection& connection);

// Runs SQL text as a batch of statements without parameters (the transaction batches above).
Status execute_batch(Connection& connection, std::string_view sql);
// "BEGIN IMMEDIATE" that waits at most `wait` (0: not at all) for another connection's write lock, in place
// of the busy time-out, and then fails as busy; the connection keeps its time-out for everything else.
Status begin_immediate_within(Connection& connection, std::chrono::milliseconds wait);

// A single-row query with ?1 = scan id; column 0 as an unsigned count. No row fails with the no-rows text.
Result<std::uint64_t> query_count(Connection& connection, std::string_view sql, std::string_view scan_id);
// Whether the scan's root node (id 0) is stored.
Result<bool> root_node_stored(Connection& connection, std::string_view scan_id);

// Inserts the scan or replaces its info; `started` keeps the first save's startedAt.
Status save_scan(Connection& connection, const ScanInfo& scan);
Result<ScanInfo> load_scan(Connection& connection, std::string_view scan_id);
// The 100 scans with the greatest `started`, newest first. One unreadable row fails the whole list.
Result<std::vector<ScanInfo>> load_recent_scans(Connection& connection);

// A row of the scan list: its record, or why the record cannot be read, beside the id and started texts
// as far as they read (an ill-formed byte shown as U+FFFD).
struct ListedScan {
  std::string id;
  std::string started;
  Result<ScanInfo> record;
};
// The rows of load_recent_scans, in its order, where one unreadable record is listed with its error
// instead of failing the list. A query that fails (the table itself unreadable) fails the list.
Result<std::vector<ListedScan>> load_recent_scan_list(Connection& connection);

// Inserts the node or replaces its sizes and info; parent_id, name, path and kind keep the first save's.
Status save_node(Connection& connection, std::string_view scan_id, const NodeInfo& node);
Result<NodeInfo> load_node(Connection& connection, std::string_view scan_id, std::int64_t node_id);

Status add_issue(Connection& connection, std::string_view scan_id, const IssueInfo& issue);
// A page of the scan's issues in insertion order; the limit is clamped to 1..500.
Result<std::vector<IssueInfo>> load_issues(Connection& connection, std::string_view scan_id, std::uint32_t offset,
                                           std::uint32_t limit);

// The page limit rule shared by issues and browse pages: 0 becomes 1, 500 or more becomes 500.
std::uint32_t clamp_page_limit(std::uint32_t limit);

}  // namespace kestova
