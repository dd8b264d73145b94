// Binding records to the store's write statements, and reading records from result rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kestova/common/result.h"
#include "kestova/store/records.h"
#include "kestova/store/sqlite.h"

namespace kestova::detail {

// Binds the node upsert's nine parameters and runs it, building the record's JSON in `json` (cleared first).
// The statement is reset and unbound on every path.
Status run_node_upsert(Statement& statement, std::string_view scan_id, const NodeInfo& node, std::string& json);
// Binds the issue insert's two parameters and runs it, as run_node_upsert does.
Status run_issue_insert(Statement& statement, std::string_view scan_id, const IssueInfo& issue, std::string& json);

// The row readers: the next row's column 0 as a record, nothing at the end of the rows, or the error.
Result<std::optional<ScanInfo>> scan_from_row(Statement& query);
Result<std::optional<NodeInfo>> node_from_row(Statement& query);
Result<std::optional<IssueInfo>> issue_from_row(Statement& query);

// Collects every row through `from_row`; the first failing row fails the whole list.
template <typename Record>
Result<std::vector<Record>> collect_rows(Statement& query, Result<std::optional<Record>> (*from_row)(Statement&)) {
  std::vector<Record> records;
  for (;;) {
    auto next = from_row(query);
    if (!next) return std::move(next).take_error();
    if (!next->has_value()) return records;
    records.push_back(std::move(**next));
  }
}

}  // namespace kestova::detail
