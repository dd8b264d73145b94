#include "kestova/store/kept_statements.h"

#include "record_rows.h"
#include "statements.h"

namespace kestova {

Result<KeptStatement> KeptStatement::prepare(Connection& connection, std::string_view sql) {
  auto statement = Statement::prepare(connection, sql, Statement::Lifetime::Kept);
  if (!statement) return std::move(statement).take_error();
  return KeptStatement(std::move(*statement));
}

Status KeptStatement::run(const std::function<Status(Statement&)>& use) {
  Status status = use(statement_);
  statement_.reset_and_unbind();
  return status;
}

Result<KeptScanStatements> keep_scan_statements(Connection& connection) {
  auto upsert = KeptStatement::prepare(connection, detail::kSaveNodeSql);
  if (!upsert) return std::move(upsert).take_error();
  auto insert = KeptStatement::prepare(connection, detail::kAddIssueSql);
  if (!insert) return std::move(insert).take_error();
  return KeptScanStatements{std::move(*upsert), std::move(*insert)};
}

Status save_node(KeptScanStatements& kept, std::string_view scan_id, const NodeInfo& node) {
  return kept.node_upsert.run([&](Statement& upsert) { return detail::run_node_upsert(upsert, scan_id, node); });
}

Status add_issue(KeptScanStatements& kept, std::string_view scan_id, const IssueInfo& issue) {
  return kept.issue_insert.run([&](Statement& insert) { return detail::run_issue_insert(insert, scan_id, issue); });
}

}  // namespace kestova
