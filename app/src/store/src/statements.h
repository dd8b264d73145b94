// The statement texts of the store, exactly as the database file's users depend on them.
#pragma once

#include <string_view>

namespace kestova::detail {

// SQL texts with numbered parameters that write and read scans, nodes and issues. Loads take the
// record from the info column, while the plain columns serve as keys, filters and sort order.
// Saving a scan again replaces info alone, so the started column keeps its first value.
inline constexpr std::string_view kSaveScanSql =
    "INSERT INTO scans(id,started,info) VALUES(?1,?2,?3) ON CONFLICT(id) DO UPDATE SET info=excluded.info";
inline constexpr std::string_view kLoadScanSql = "SELECT info FROM scans WHERE id=?1";
inline constexpr std::string_view kLoadRecentScansSql = "SELECT info FROM scans ORDER BY started DESC LIMIT 100";
inline constexpr std::string_view kListRecentScansSql =
    "SELECT info,id,started FROM scans ORDER BY started DESC LIMIT 100";
// A repeated save replaces the sizes and info only; parent_id, name, path and kind stay as first
// inserted.
inline constexpr std::string_view kSaveNodeSql =
    "INSERT INTO nodes(scan_id,id,parent_id,name,path,kind,logical,allocated,info) "
    "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9) ON CONFLICT(scan_id,id) DO UPDATE SET "
    "logical=excluded.logical,allocated=excluded.allocated,info=excluded.info";
inline constexpr std::string_view kLoadNodeSql = "SELECT info FROM nodes WHERE scan_id=?1 AND id=?2";
inline constexpr std::string_view kAddIssueSql = "INSERT INTO issues(scan_id,info) VALUES(?1,?2)";
inline constexpr std::string_view kLoadIssuesSql =
    "SELECT info FROM issues WHERE scan_id=?1 ORDER BY id LIMIT ?2 OFFSET ?3";

}  // namespace kestova::detail
