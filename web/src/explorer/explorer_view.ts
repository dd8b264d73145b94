import type { SizeMetric } from "../shared/choices";
import type { BrowseResult, NodeInfo, ScanInfo } from "../shared/records";
import { metric_bytes, type Sized } from "../shared/metric_bytes";
import { to_byte_count } from "../shared/to_byte_count";

const NO_CHILDREN: NodeInfo[] = [];
const LEGEND_ENTRIES = 5;

// What the explorer shows, worked out afresh from the state on every render.
export interface ExplorerView {
  running: boolean;
  searchActive: boolean;
  referenceTotal: number;
  shareUnavailable: boolean;
  children: NodeInfo[];
  unavailableCount: number;
  knownSum: number;
  legendEntries: NodeInfo[];
}

// A search of blanks still counts as a search: the panel shows results, with shares of the whole scan. Everything
// that asks whether a search is active asks this, so the layout and the handlers never disagree.
export function search_is_active(search: string): boolean {
  return search !== "";
}

// Whether the search names anything: the backend, like this test, takes a text of Unicode White_Space alone
// as no search and browses the folder.
export function search_has_content(search: string): boolean {
  return !/^\p{White_Space}*$/u.test(search);
}

export function derive_explorer_view(
  record: ScanInfo | null,
  result: BrowseResult | null,
  appliedSearch: string,
  metric: SizeMetric,
): ExplorerView {
  const searchActive = search_is_active(appliedSearch);
  const reference: Sized | null = searchActive ? record : (result?.node ?? null);
  const referenceBytes = reference === null ? null : metric_bytes(reference, metric);
  const children = result?.children ?? NO_CHILDREN;
  return {
    running: record?.status === "scanning",
    searchActive,
    referenceTotal: to_byte_count(referenceBytes),
    shareUnavailable: metric === "allocated" && (referenceBytes === null || referenceBytes === undefined),
    children,
    unavailableCount: children.filter((child) => child.allocatedBytes === null).length,
    knownSum: children.reduce((sum, child) => sum + to_byte_count(metric_bytes(child, metric)), 0),
    legendEntries: children.filter((child) => to_byte_count(metric_bytes(child, metric)) > 0).slice(0, LEGEND_ENTRIES),
  };
}

export interface ShareCell {
  text: string;
  barWidth: number;
}

// The share of one row in the list, against the folder (or, for search results, the whole scan).
export function share_cell(bytes: string | null, referenceTotal: number, unavailable: boolean): ShareCell {
  if (bytes === null || unavailable) return { text: "—", barWidth: 0 };
  const percent = referenceTotal === 0 ? 0 : (to_byte_count(bytes) / referenceTotal) * 100;
  const text = percent > 0 && percent < 0.1 ? "<0.1%" : `${percent.toFixed(1)}%`;
  return { text, barWidth: Math.min(percent, 100) };
}

// The window of items shown, as "a–b of n" in the paging bar and the legend.
export function item_range_text(offset: number, shown: number, total: number): string {
  return `${(offset + 1).toLocaleString()}–${(offset + shown).toLocaleString()} of ${total.toLocaleString()}`;
}

export function export_file_name(rootName: string, startedAt: string): string {
  // Without the u flag the pattern works on UTF-16 code units, so a character outside the BMP gives two hyphens.
  return `Kestova-${rootName.replace(/[^A-Za-z0-9_-]/g, "-")}-${startedAt.slice(0, 10)}.json`;
}
