/*
 * Keeps scan endings in memory by scan id under one mutex, copying them in and out so that callers
 * hold no reference into the map.
 */
#include "kestova/service/unsaved_endings.h"

namespace kestova {

void UnsavedEndings::remember(const ScanInfo& info) {
  std::lock_guard<std::mutex> guard(mutex_);
  endings_.insert_or_assign(info.id, clone_scan_info(info));
}

ScanInfo UnsavedEndings::keep_first(const ScanInfo& info) {
  std::lock_guard<std::mutex> guard(mutex_);
  // Unlike `remember`, this leaves an existing entry alone and answers with it.
  const auto kept = endings_.try_emplace(info.id, clone_scan_info(info)).first;
  return clone_scan_info(kept->second);
}

std::optional<ScanInfo> UnsavedEndings::find(std::string_view scan_id) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const auto found = endings_.find(scan_id);
  if (found == endings_.end()) return std::nullopt;
  return clone_scan_info(found->second);
}

}  // namespace kestova
