import type { ScanInfo } from "../shared/records";

// The open scan's fresh record replaces its old entry; the list stays newest first by its start time as text.
export function merge_scan_into_list(list: ScanInfo[], record: ScanInfo): ScanInfo[] {
  const others = list.filter((scan) => scan.id !== record.id);
  return [record, ...others].sort((a, b) => b.startedAt.localeCompare(a.startedAt));
}

export function any_scan_running(list: ScanInfo[]): boolean {
  return list.some((scan) => scan.status === "scanning");
}
