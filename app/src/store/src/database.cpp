#include "kestova/store/database.h"

#include <algorithm>
#include <thread>

#include <sqlite3.h>

#include "kestova/common/utf8.h"
#include "kestova/platform/file_ops.h"
#include "kestova/store/record_json.h"
#include "kestova/store/record_readers.h"
#include "record_rows.h"
#include "statements.h"

namespace kestova {

using namespace detail;

const std::string_view kSchemaSql =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;\n"
    "        CREATE TABLE IF NOT EXISTS scans(id TEXT PRIMARY KEY,started TEXT NOT NULL,info TEXT NOT NULL);\n"
    "        CREATE TABLE IF NOT EXISTS nodes(scan_id TEXT NOT NULL,id INTEGER NOT NULL,parent_id INTEGER,name TEXT "
    "NOT NULL,path TEXT NOT NULL,kind TEXT NOT NULL,logical TEXT NOT NULL,allocated TEXT,info TEXT NOT "
    "NULL,PRIMARY KEY(scan_id,id));\n"
    "        CREATE INDEX IF NOT EXISTS nodes_parent ON nodes(scan_id,parent_id);\n"
    "        CREATE INDEX IF NOT EXISTS nodes_logical ON nodes(scan_id,parent_id,length(logical) DESC,logical "
    "DESC,name COLLATE NOCASE,id);\n"
    "        CREATE INDEX IF NOT EXISTS nodes_allocated ON nodes(scan_id,parent_id,(allocated IS "
    "NULL),length(allocated) DESC,allocated DESC,name COLLATE NOCASE,id);\n"
    "        CREATE TABLE IF NOT EXISTS issues(id INTEGER PRIMARY KEY,scan_id TEXT NOT NULL,info TEXT NOT NULL);\n"
    "        CREATE INDEX IF NOT EXISTS issues_scan ON issues(scan_id,id);";

namespace {

constexpr std::chrono::milliseconds kSchemaRetryPause{5};
constexpr std::uint32_t kPageLimitMax = 500;
constexpr std::string_view kNoRows = "Query returned no rows";

// Prepares `sql` and binds ?1 to the scan id, the first step of most store queries.
Result<Statement> prepare_for_scan(Connection& connection, std::string_view sql, std::string_view scan_id) {
  auto statement = Statement::prepare(connection, sql);
  if (!statement) return statement;
  if (auto bound = statement->bind_text(1, scan_id); !bound) return std::move(bound).take_error();
  return statement;
}

// Reads column 0 of the first row as a record; no row gives `not_found`.
template <typename Record>
Result<Record> first_record(Statement& query, Result<Record> (*read)(std::string_view), std::string_view not_found) {
  auto row = query.step();
  if (!row) return std::move(row).take_error();
  if (!*row) return make_error(std::string(not_found));
  auto text = query.column_text(0);
  if (!text) return std::move(text).take_error();
  return read(*text);
}

// The single row of a one-row query, as an integer in column 0.
Result<std::int64_t> single_integer(Connection& connection, std::string_view sql, std::string_view scan_id) {
  auto query = prepare_for_scan(connection, sql, scan_id);
  if (!query) return std::move(query).take_error();
  auto row = query->step();
  if (!row) return std::move(row).take_error();
  if (!*row) return make_error(std::string(kNoRows));
  return query->column_int64(0);
}

// Every byte but the URI's unreserved characters and "/" is escaped, so no part of the path can be taken
// for a query parameter; an absolute path gets an empty authority, so that "//host" stays a path.
// "immutable" opens a WAL database without its -wal and -shm files.
std::string immutable_file_uri(std::string_view path) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string uri = path.rfind('/', 0) == 0 ? "file://" : "file:";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                       byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
    if (plain) {
      uri += c;
      continue;
    }
    uri += '%';
    uri += kHex[byte >> 4];
    uri += kHex[byte & 0x0f];
  }
  return uri + "?immutable=1";
}

}  // namespace

Result<Connection> open_store(const std::string& path, StoreAccess access) {
  if (path.find('\0') != std::string::npos) return make_error("The database path contains a NUL character.");
  if (!is_valid_utf8(path)) return make_error("The database path is not valid UTF-8.");
  sqlite3* handle = nullptr;
  const bool read_only = access == StoreAccess::read_only && !path_exists(path + "-wal");
  const int flags = read_only ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX
                              : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  // The engine may read a name that starts with "file:" as a URI even without SQLITE_OPEN_URI (a build
  // option): such a name is relative, and "./" keeps it a plain file name.
  const std::string plain_name = path.rfind("file:", 0) == 0 ? "./" + path : path;
  const std::string file_name = read_only ? immutable_file_uri(path) : plain_name;
  const int code = sqlite3_open_v2(file_name.c_str(), &handle, flags, nullptr);
  Connection connection(handle);  // owns the handle even when the open failed
  if (code != SQLITE_OK) return make_error(handle ? sql_error_text(connection) : sql_error_text(code));
  if (sqlite3_busy_timeout(handle, kBusyTimeoutMillis) != SQLITE_OK) return make_error(sql_error_text(connection));
  return connection;
}

Status execute_batch(Connection& connection, std::string_view sql) {
  char* message = nullptr;
  const int code = sqlite3_exec(connection.handle(), std::string(sql).c_str(), nullptr, nullptr, &message);
  if (code == SQLITE_OK) return {};
  // The connection's own text: the same as the batch's message, a full disk's I/O error made plain.
  std::string text = message ? sql_error_text(connection) : sql_error_text(code);
  sqlite3_free(message);
  return make_error(std::move(text));
}

Status begin_immediate_within(Connection& connection, std::chrono::milliseconds wait) {
  const int millis = static_cast<int>(std::min<std::chrono::milliseconds::rep>(wait.count(), kBusyTimeoutMillis));
  if (sqlite3_busy_timeout(connection.handle(), millis) != SQLITE_OK) return make_error(sql_error_text(connection));
  Status begun = execute_batch(connection, kBeginImmediate);
  // The busy code of the failed BEGIN stays the connection's last error: resetting the time-out keeps it.
  (void)sqlite3_busy_timeout(connection.handle(), kBusyTimeoutMillis);
  return begun;
}

// Runs the schema batch without ever waiting for another process's writer: a start beside a scan (which
// holds its write transaction for as long as it runs) must get on at once. A batch only needs the write
// lock while something is missing, and then only for a moment: another start-up making the schema, or the
// switch of a new file to WAL (which the engine answers busy at once when two processes make it, since
// both waiting would deadlock). On busy the connection's view of the schema is read afresh, since a
// statement prepared on a view from before another process's commit asks for the write lock to create what
// is there by now, and the batch runs again, within the busy time-out in all.
Status apply_schema(Connection& connection) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kBusyTimeoutMillis);
  if (sqlite3_busy_timeout(connection.handle(), 0) != SQLITE_OK) return make_error(sql_error_text(connection));
  Status applied = execute_batch(connection, kSchemaSql);
  while (!applied && last_failure_kind(connection) == FailureKind::locked && Clock::now() < deadline) {
    std::this_thread::sleep_for(kSchemaRetryPause);
    (void)execute_batch(connection, "SELECT count(*) FROM sqlite_master");
    applied = execute_batch(connection, kSchemaSql);
  }
  // The busy code of a last failure stays the connection's last error: resetting the time-out keeps it.
  (void)sqlite3_busy_timeout(connection.handle(), kBusyTimeoutMillis);
  return applied;
}

Result<std::uint64_t> query_count(Connection& connection, std::string_view sql, std::string_view scan_id) {
  auto count = single_integer(connection, sql, scan_id);
  if (!count) return std::move(count).take_error();
  return static_cast<std::uint64_t>(*count);  // COUNT(*) is never negative
}

Result<bool> root_node_stored(Connection& connection, std::string_view scan_id) {
  auto exists = single_integer(connection, kRootStoredSql, scan_id);
  if (!exists) return std::move(exists).take_error();
  return *exists != 0;
}

Status save_scan(Connection& connection, const ScanInfo& scan) {
  std::string info;
  info.reserve(128);
  scan_info_to_json(scan, info);
  auto statement = prepare_for_scan(connection, kSaveScanSql, scan.id);
  if (!statement) return std::move(statement).take_error();
  if (auto bound = statement->bind_text(2, scan.startedAt); !bound) return bound;
  if (auto bound = statement->bind_text(3, info); !bound) return bound;
  return statement->run();
}

Result<ScanInfo> load_scan(Connection& connection, std::string_view scan_id) {
  auto query = prepare_for_scan(connection, kLoadScanSql, scan_id);
  if (!query) return std::move(query).take_error();
  return first_record(*query, &scan_info_from_json, kScanNotFound);
}

Result<std::vector<ScanInfo>> load_recent_scans(Connection& connection) {
  auto query = Statement::prepare(connection, kLoadRecentScansSql);
  if (!query) return std::move(query).take_error();
  return collect_rows(*query, &scan_from_row);
}

namespace {

ListedScan listed_scan(const Statement& row) {
  auto read = [&row]() -> Result<ScanInfo> {
    auto text = row.column_text(0);
    if (!text) return std::move(text).take_error();
    return scan_info_from_json(*text);
  };
  return ListedScan{utf8_lossy(row.column_bytes(1)), utf8_lossy(row.column_bytes(2)), read()};
}

}  // namespace

Result<std::vector<ListedScan>> load_recent_scan_list(Connection& connection) {
  auto query = Statement::prepare(connection, kListRecentScansSql);
  if (!query) return std::move(query).take_error();
  std::vector<ListedScan> rows;
  for (;;) {  // at most the query's LIMIT rows
    auto row = query->step();
    if (!row) return std::move(row).take_error();
    if (!*row) return rows;
    rows.push_back(listed_scan(*query));
  }
}

Status save_node(Connection& connection, std::string_view scan_id, const NodeInfo& node) {
  auto statement = Statement::prepare(connection, kSaveNodeSql);
  if (!statement) return std::move(statement).take_error();
  std::string json;
  return run_node_upsert(*statement, scan_id, node, json);
}

Result<NodeInfo> load_node(Connection& connection, std::string_view scan_id, std::int64_t node_id) {
  auto query = prepare_for_scan(connection, kLoadNodeSql, scan_id);
  if (!query) return std::move(query).take_error();
  if (auto bound = query->bind_int64(2, node_id); !bound) return std::move(bound).take_error();
  return first_record(*query, &node_info_from_json, kFolderNotAvailable);
}

Status add_issue(Connection& connection, std::string_view scan_id, const IssueInfo& issue) {
  auto statement = Statement::prepare(connection, kAddIssueSql);
  if (!statement) return std::move(statement).take_error();
  std::string json;
  return run_issue_insert(*statement, scan_id, issue, json);
}

std::uint32_t clamp_page_limit(std::uint32_t limit) {
  if (limit == 0) return 1;
  return limit >= kPageLimitMax ? kPageLimitMax : limit;
}

Result<std::vector<IssueInfo>> load_issues(Connection& connection, std::string_view scan_id, std::uint32_t offset,
                                           std::uint32_t limit) {
  auto query = prepare_for_scan(connection, kLoadIssuesSql, scan_id);
  if (!query) return std::move(query).take_error();
  if (auto bound = query->bind_int64(2, clamp_page_limit(limit)); !bound) return std::move(bound).take_error();
  if (auto bound = query->bind_int64(3, offset); !bound) return std::move(bound).take_error();
  return collect_rows(*query, &issue_from_row);
}

}  // namespace kestova
