/*
 * Describes stored scans whose record cannot be read, as messages or as a failed ScanInfo to list
 * in their place, and can also drop them from a list.
 */
#include "kestova/store/scan_problems.h"

namespace kestova {

std::string unreadable_scan_message(std::string_view scan_id, std::string_view why) {
  return "The stored scan " + std::string(scan_id) + " cannot be read: " + std::string(why);
}

std::string unrepaired_scan_message(std::string_view scan_id, std::string_view why) {
  std::string text = unreadable_scan_message(scan_id, why);
  // The message has fixed text at its start, so back() always has a character to read. A reason
  // that already ends in a full stop gets no second one.
  if (text.back() != '.') text += '.';
  return text + " Its repair is left for a later start.";
}

ScanInfo unreadable_scan(const ListedScan& row) {
  ScanInfo scan;
  scan.id = row.id;
  scan.source.kind = "local";
  scan.status = "failed";
  scan.startedAt = row.started;
  // The id doubles as the root name, since the record cannot supply one.
  scan.rootName = row.id;
  scan.error = unreadable_scan_message(row.id, row.record ? std::string_view() : row.record.error());
  return scan;
}

std::vector<ScanInfo> readable_scans(std::vector<ListedScan> rows) {
  std::vector<ScanInfo> scans;
  scans.reserve(rows.size());
  for (ListedScan& row : rows) {
    // Records are moved out of the rows, which this function owns; the order of the readable ones
    // is kept.
    if (row.record) scans.push_back(std::move(*row.record));
  }
  return scans;
}

}  // namespace kestova
