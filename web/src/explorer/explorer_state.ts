import type { SizeMetric, ViewMode } from "../shared/choices";
import type { BrowseResult, NodeInfo, ScanInfo } from "../shared/records";

// The part of the page's state that the explorer shows and changes.
export interface ExplorerState {
  openScanId: string | null;
  openRecord: ScanInfo | null;
  browseResult: BrowseResult | null;
  folderId: number;
  metric: SizeMetric;
  searchText: string;
  appliedSearch: string;
  pageOffset: number;
  // The page offset the shown browse result was asked for; the paging texts describe the rows shown, not a page
  // still on its way.
  resultOffset: number;
  hoveredId: number | null;
  selectedFile: NodeInfo | null;
  // Raised by every selection of a file, the same file too: the file bar notes each item a file is selected from.
  fileSelections: number;
  viewMode: ViewMode;
  loading: boolean;
  // The scans a cancel or an export is in flight for: each shows its busy state while it is open, and a scan
  // left with its cancel in flight still shows it when it is opened again.
  stoppingScanIds: ReadonlySet<string>;
  exportingScanIds: ReadonlySet<string>;
}

// What a poll cycle asked for. Its answer is shown only while the state still asks for the same.
export interface PollKey {
  scanId: string;
  folderId: number;
  search: string;
  offset: number;
  metric: SizeMetric;
}

export function poll_key_of(state: ExplorerState): PollKey | null {
  if (state.openScanId === null) return null;
  const { openScanId: scanId, folderId, appliedSearch: search, pageOffset: offset, metric } = state;
  return { scanId, folderId, search, offset, metric };
}

export function matches_poll_key(state: ExplorerState, key: PollKey): boolean {
  const current = poll_key_of(state);
  return (
    current !== null &&
    current.scanId === key.scanId &&
    current.folderId === key.folderId &&
    current.search === key.search &&
    current.offset === key.offset &&
    current.metric === key.metric
  );
}
