#include "kestova/service/unsaved_endings.h"

namespace kestova {

void UnsavedEndings::remember(const ScanInfo& info) {
  std::lock_guard<std::mutex> guard(mutex_);
  endings_.insert_or_assign(info.id, clone_scan_info(info));
}

std::optional<ScanInfo> UnsavedEndings::find(std::string_view scan_id) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const auto found = endings_.find(scan_id);
  if (found == endings_.end()) return std::nullopt;
  return clone_scan_info(found->second);
}

void UnsavedEndings::apply_to(std::vector<ScanInfo>& scans) const {
  std::lock_guard<std::mutex> guard(mutex_);
  if (endings_.empty()) return;
  for (ScanInfo& scan : scans) {
    const auto found = endings_.find(scan.id);
    if (found != endings_.end()) scan = clone_scan_info(found->second);
  }
}

}  // namespace kestova
