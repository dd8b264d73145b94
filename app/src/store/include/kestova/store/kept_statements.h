// The scan job's kept statements: its node upsert and issue insert stay prepared for the whole life of its
// one long-lived connection, instead of being prepared on every call as every other operation does. This
// is a speed decision only: the statements, their parameters and their effects are exactly those of
// save_node and add_issue. Each use binds, runs, then resets and unbinds the statement on every path. The
// records' JSON texts are built in one buffer kept with the statements, so a row costs no allocation for it.
//
// Call order: keep_scan_statements on the job's connection, then any number of save_node/add_issue calls,
// then destroy the KeptScanStatements before the connection is closed.
// Threading: the connection's thread only.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "kestova/common/result.h"
#include "kestova/store/records.h"
#include "kestova/store/sqlite.h"

namespace kestova {

struct KeptScanStatements {
  Statement node_upsert;
  Statement issue_insert;
  std::string record_json;
};

Result<KeptScanStatements> keep_scan_statements(Connection& connection);

// save_node and add_issue of database.h on the kept statements.
Status save_node(KeptScanStatements& kept, std::string_view scan_id, const NodeInfo& node);
Status add_issue(KeptScanStatements& kept, std::string_view scan_id, const IssueInfo& issue);

}  // namespace kestova
