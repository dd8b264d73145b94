import type { NodeInfo } from "../shared/records";
import type { ReadRange } from "./read_ranges";

// The cache entry of one folder.
export interface TreeBranch {
  nodeId: number;
  node: NodeInfo | null;
  // In the backend's order, without duplicate ids.
  children: NodeInfo[];
  totalChildren: number;
  // How many children the user has asked for so far.
  requestedCount: number;
  // A load the user waits for is running; background refreshes leave it false.
  loading: boolean;
  error: string | null;
  // Raised by every user action and reset that affects this folder; a load noted under an older one drops its result.
  version: number;
  // Number of the load that last filled the branch; 0 for none.
  revision: number;
}

// Kept in the order folders were first added: ancestor lookups search it in that order.
export type BranchCache = ReadonlyMap<number, TreeBranch>;

export interface TreeLoadRequest {
  nodeId: number;
  targetCount: number;
  // A background reload that shows no loading state.
  isRefresh: boolean;
  // The places read; the rest of what is held stays as it is.
  ranges: ReadRange[];
}

export interface NodeRow {
  type: "node";
  node: NodeInfo;
  parent: NodeInfo | null;
  depth: number;
  expanded: boolean;
}

export interface StatusRow {
  type: "loading" | "empty";
  parentNode: NodeInfo;
  depth: number;
}

export interface ErrorRow {
  type: "error";
  parentNode: NodeInfo;
  depth: number;
  error: string;
}

export interface PaginationRow {
  type: "pagination";
  parentNode: NodeInfo;
  depth: number;
  loadedCount: number;
  totalCount: number;
  loading: boolean;
}

export type TreeRow = NodeRow | StatusRow | ErrorRow | PaginationRow;

export interface ShareValue {
  sharePercent: number;
  shareText: string;
}

// Taken before a load result is applied while the focus is inside the tree.
export interface FocusRecovery {
  focusedId: number;
  ancestors: number[];
  shouldRecover: boolean;
  // Its place among its folder's entries; none for the root.
  place?: number;
}

export const ROOT_ID = 0;
export const PAGE_LIMIT = 200;

export function is_folder(node: NodeInfo): boolean {
  return node.kind === "directory";
}
