// The final records of scans that the store refused to take (a full disk, a file that can no longer be
// written): get_scan and list_scans answer these in place of the stored copy, which still reads "scanning",
// so that a scan always ends for the page and the console. The next start repairs the stored copy.
//
// Threading: any thread; one mutex guards the map. Only scans of this process that failed to record their
// end are kept, so the map stays as small as their number.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestova/store/records.h"

namespace kestova {

class UnsavedEndings {
 public:
  void remember(const ScanInfo& info);
  std::optional<ScanInfo> find(std::string_view scan_id) const;
  // Replaces each listed scan that has an unsaved ending with that ending.
  void apply_to(std::vector<ScanInfo>& scans) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, ScanInfo, std::less<>> endings_;  // guarded by mutex_
};

}  // namespace kestova
