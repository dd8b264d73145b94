/*
 * Chooses how an abandoned scan is shown as ended, changing only the ScanInfo passed in.
 */
#include "src/dead_scans.h"

#include "kestova/store/repair.h"
#include "kestova/store/scan_ending.h"
#include "kestova/store/scan_problems.h"

namespace kestova {

void mark_dead_scan(const AppStateRecord& state, ScanInfo& scan) {
  const auto& unrepaired = state.repair_notes.unrepaired;
  if (const auto damaged = unrepaired.find(scan.id); damaged != unrepaired.end()) {
    mark_failed(scan, damaged->second);
    return;
  }
  // Must run before the append below, which needs scan.error to hold a text already.
  mark_interrupted(scan);
  const bool waits_for_space =
      state.store_access == StoreAccess::read_only || state.repair_notes.waiting_for_space.contains(scan.id);
  if (waits_for_space) scan.error->append(kRepairWaitsForSpace);
}

}  // namespace kestova
