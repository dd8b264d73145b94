// The final records of scans that the store did not take: the endings of this process's scans that the
// store refused (a full disk, a file that can no longer be written), and of scans that no live process runs
// any more while their repair waits for a later start. get_scan and list_scans answer these in place of the
// stored copy while it still reads "scanning", so that a scan always ends for the page and the console.
//
// Threading: any thread; one mutex guards the map. It holds one entry per such scan, so it stays as small
// as their number.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "kestova/store/records.h"

namespace kestova {

class UnsavedEndings {
 public:
  void remember(const ScanInfo& info);
  // Keeps `info` unless an ending of its scan is kept already; answers the one kept.
  ScanInfo keep_first(const ScanInfo& info);
  std::optional<ScanInfo> find(std::string_view scan_id) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, ScanInfo, std::less<>> endings_;  // guarded by mutex_
};

}  // namespace kestova
