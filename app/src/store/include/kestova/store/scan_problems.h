// Stored scans that cannot be read, or whose repair cannot be written now, and how they are answered until
// a later start mends them. The messages name the scan and pass on the database's own text.
//
// Threading: pure functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kestova/store/database.h"
#include "kestova/store/records.h"

namespace kestova {

// Added to a dead scan's error while its repair waits for a disk with room.
inline constexpr std::string_view kRepairWaitsForSpace = " Its repair waits until the disk has free space again.";

// "The stored scan ID cannot be read: WHY"
std::string unreadable_scan_message(std::string_view scan_id, std::string_view why);
// The same, and that its repair is left for a later start.
std::string unrepaired_scan_message(std::string_view scan_id, std::string_view why);

// The list's stand-in for a row whose record cannot be read: "failed", named by its id, with that message.
ScanInfo unreadable_scan(const ListedScan& row);

// The records of the rows that read.
std::vector<ScanInfo> readable_scans(std::vector<ListedScan> rows);

}  // namespace kestova
