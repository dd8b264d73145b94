// The compact JSON writers of the records: members in field order, every member present, null for an
// absent value, strings escaped as little as RFC 8259 allows. One writer per record serves the stored
// `info` texts, the command replies and the scan report. Writing cannot fail for these records.
//
// Threading: pure functions.
#pragma once

#include <string>
#include <vector>

#include "kestova/store/records.h"

namespace kestova {

// Each appends the record's JSON object to `out`.
void scan_request_to_json(const ScanRequest& request, std::string& out);
void scan_info_to_json(const ScanInfo& info, std::string& out);
void node_info_to_json(const NodeInfo& node, std::string& out);
void issue_info_to_json(const IssueInfo& issue, std::string& out);
void browse_result_to_json(const BrowseResult& result, std::string& out);

// Each returns the record's JSON text.
std::string scan_request_to_json(const ScanRequest& request);
std::string scan_info_to_json(const ScanInfo& info);
std::string node_info_to_json(const NodeInfo& node);
std::string issue_info_to_json(const IssueInfo& issue);

// Reply bodies of the commands, as compact JSON text.
std::string scan_info_response(ScanInfo info);                       // get_scan, start_scan
std::string browse_result_response(BrowseResult result);             // browse
std::string scan_list_response(const std::vector<ScanInfo>& scans);  // list_scans: a JSON array
std::string issue_list_response(const std::vector<IssueInfo>& issues);  // get_issues: a JSON array

}  // namespace kestova
