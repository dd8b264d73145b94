/*
 * Moves records between memory and SQL statements. For a write, the record is turned into JSON in
 * a buffer the caller owns, its parameters are bound without copying, and the statement is run and
 * unbound before the function returns. For a read, the record is rebuilt from the JSON in column 0
 * alone; no other column is consulted.
 */
#include "record_rows.h"

#include "kestova/store/record_json.h"
#include "kestova/store/record_readers.h"

namespace kestova::detail {

namespace {

// The record JSON is built in one buffer that starts at this size.
constexpr std::size_t kRecordBufferStart = 128;

// Steps the query once. The outer result carries a failed step, column read or parse, while an
// empty optional inside a success means the rows have ended, which is how collect_rows knows to
// stop.
template <typename Record>
Result<std::optional<Record>> record_from_row(Statement& query, Result<Record> (*read)(std::string_view)) {
  auto row = query.step();
  if (!row) return std::move(row).take_error();
  if (!*row) return std::optional<Record>();
  auto text = query.column_text(0);
  if (!text) return std::move(text).take_error();
  auto record = read(*text);
  if (!record) return std::move(record).take_error();
  return std::optional<Record>(std::move(*record));
}

// Runs each binding in turn and stops at the first failure.
template <typename... Binds>
Status bind_all(Binds... binds) {
  // A default status is a success, so the first binding runs; after a failure the fold skips the
  // rest and that failure is returned.
  Status status;
  ((status ? void(status = binds()) : void()), ...);
  return status;
}

// The parameters point into the caller's record and JSON text without a copy (a measurable
// share of an upsert), so the statement lets go of them before this function returns.
Status run_and_unbind(Statement& statement, const Status& bound) {
  // After a failed binding the statement is not run, and the binding's error is passed on.
  Status result = bound ? statement.run() : bound;
  statement.reset_and_unbind();
  return result;
}

}  // namespace

Status run_node_upsert(Statement& statement, std::string_view scan_id, const NodeInfo& node, std::string& info) {
  info.clear();
  info.reserve(kRecordBufferStart);
  // The JSON must be complete before it is bound: parameter 9 points into this buffer, and a later
  // append could move it.
  node_info_to_json(node, info);
  // Takes the optional by reference because the bound pointer must stay valid until the run; an
  // absent text becomes NULL.
  const auto bind_optional = [&](int index, const std::optional<std::string>& text) {
    return text ? statement.bind_text_unowned(index, *text) : statement.bind_null(index);
  };
  auto bound = bind_all([&] { return statement.bind_text_unowned(1, scan_id); },
                        [&] { return statement.bind_int64(2, node.id); },
                        [&] { return statement.bind_optional_int64(3, node.parentId); },
                        [&] { return statement.bind_text_unowned(4, node.name); },
                        [&] { return statement.bind_text_unowned(5, node.path); },
                        [&] { return statement.bind_text_unowned(6, node.kind); },
                        [&] { return statement.bind_text_unowned(7, node.logicalBytes); },
                        [&] { return bind_optional(8, node.allocatedBytes); },
                        [&] { return statement.bind_text_unowned(9, info); });
  return run_and_unbind(statement, bound);
}

Status run_issue_insert(Statement& statement, std::string_view scan_id, const IssueInfo& issue, std::string& info) {
  info.clear();
  info.reserve(kRecordBufferStart);
  issue_info_to_json(issue, info);
  auto bound = bind_all([&] { return statement.bind_text_unowned(1, scan_id); },
                        [&] { return statement.bind_text_unowned(2, info); });
  return run_and_unbind(statement, bound);
}

Result<std::optional<ScanInfo>> scan_from_row(Statement& query) { return record_from_row(query, &scan_info_from_json); }
Result<std::optional<NodeInfo>> node_from_row(Statement& query) { return record_from_row(query, &node_info_from_json); }
Result<std::optional<IssueInfo>> issue_from_row(Statement& query) {
  return record_from_row(query, &issue_info_from_json);
}

}  // namespace kestova::detail
