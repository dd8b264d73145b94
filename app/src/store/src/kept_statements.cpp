#include "kestova/store/kept_statements.h"

#include "record_rows.h"
#include "statements.h"

namespace kestova {

Result<KeptScanStatements> keep_scan_statements(Connection& connection) {
  auto upsert = Statement::prepare(connection, detail::kSaveNodeSql, Statement::Lifetime::Kept);
  if (!upsert) return std::move(upsert).take_error();
  auto insert = Statement::prepare(connection, detail::kAddIssueSql, Statement::Lifetime::Kept);
  if (!insert) return std::move(insert).take_error();
  return KeptScanStatements{std::move(*upsert), std::move(*insert), {}};
}

// The row functions reset and unbind the statement on every path, so it is ready for the next use.
Status save_node(KeptScanStatements& kept, std::string_view scan_id, const NodeInfo& node) {
  return detail::run_node_upsert(kept.node_upsert, scan_id, node, kept.record_json);
}

Status add_issue(KeptScanStatements& kept, std::string_view scan_id, const IssueInfo& issue) {
  return detail::run_issue_insert(kept.issue_insert, scan_id, issue, kept.record_json);
}

}  // namespace kestova
