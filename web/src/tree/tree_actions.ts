import type { NodeInfo } from "../shared/records";
import { whole, type ReadRange } from "./read_ranges";
import { PAGE_LIMIT, ROOT_ID, type BranchCache, type TreeBranch } from "./tree_types";

// The user's actions on the tree, as pure functions of the tree's state: each returns the change to make, which
// the controller applies in one write, then queues the load it names.

export interface TreeView {
  cache: BranchCache;
  expanded: ReadonlySet<number>;
  selectedId: number;
}

export type BranchPatch = [number, Partial<TreeBranch>];

export interface TreeChange {
  patches: BranchPatch[];
  expanded?: ReadonlySet<number>;
  selectedId?: number;
  // Queued requests for the folders it names are dropped.
  dropQueued?: (id: number) => boolean;
  load?: { id: number; target: number; isRefresh: boolean; ranges?: ReadRange[] };
  // The row that takes the focus when the focus is inside the tree.
  focusRow?: number;
}

// Every entry found below a folder in the loaded children, expanded or not; the folders among them apart.
function loaded_descendants(cache: BranchCache, id: number): { folders: number[]; all: Set<number> } {
  const folders: number[] = [];
  const all = new Set<number>([id]);
  const pending = [id];
  while (pending.length > 0) {
    const current = pending.pop() as number;
    for (const child of cache.get(current)?.children ?? []) {
      if (all.has(child.id)) continue;
      all.add(child.id);
      if (child.kind !== "directory") continue;
      folders.push(child.id);
      pending.push(child.id);
    }
  }
  all.delete(id);
  return { folders, all };
}

export function collapse_change(view: TreeView, node: NodeInfo): TreeChange {
  const { folders, all } = loaded_descendants(view.cache, node.id);
  const leaving = new Set([node.id, ...folders]);
  const patches: BranchPatch[] = [];
  for (const id of leaving) {
    const branch = view.cache.get(id);
    if (branch !== undefined) patches.push([id, { version: branch.version + 1, loading: false }]);
  }
  const expanded = new Set([...view.expanded].filter((id) => !leaving.has(id)));
  // The current row may be any entry inside the folder, a file too: it has no row any more.
  const holdsSelection = view.selectedId === node.id || all.has(view.selectedId);
  return {
    patches,
    expanded,
    selectedId: holdsSelection ? node.id : undefined,
    dropQueued: (id) => leaving.has(id),
    focusRow: holdsSelection ? node.id : undefined,
  };
}

export function expand_change(view: TreeView, node: NodeInfo): TreeChange {
  const branch = view.cache.get(node.id);
  const hadChildren = (branch?.children.length ?? 0) > 0;
  const requestedCount = branch?.requestedCount || PAGE_LIMIT;
  const patch: Partial<TreeBranch> = {
    node: branch?.node ?? node,
    requestedCount,
    loading: !hadChildren,
    error: null,
    version: (branch?.version ?? 0) + 1,
  };
  return {
    patches: [[node.id, patch]],
    expanded: new Set([...view.expanded, node.id]),
    load: { id: node.id, target: requestedCount, isRefresh: hadChildren },
  };
}

export function show_more_change(view: TreeView, parent: NodeInfo): TreeChange | undefined {
  const branch = view.cache.get(parent.id);
  if (branch === undefined || branch.loading) return undefined;
  const target = Math.max(branch.requestedCount, branch.children.length + PAGE_LIMIT);
  return {
    patches: [[parent.id, { loading: true, requestedCount: target, version: branch.version + 1 }]],
    load: { id: parent.id, target, isRefresh: false, ranges: beyond_loaded(branch, target) },
  };
}

// The places not loaded yet, up to the target: the pages shown stay as they are, so the next page costs one page
// whatever has been loaded. A scan that moves children meanwhile is caught up by the refreshes.
function beyond_loaded(branch: TreeBranch, target: number): ReadRange[] {
  const loaded = branch.children.length;
  return loaded > 0 && loaded < target ? [{ offset: loaded, limit: target - loaded }] : whole(target);
}

export function retry_change(view: TreeView, id: number): TreeChange {
  const branch = view.cache.get(id);
  const target = branch?.requestedCount || PAGE_LIMIT;
  const version = (branch?.version ?? 0) + 1;
  const patches: BranchPatch[] = [];
  if (branch !== undefined) patches.push([id, { loading: true, error: null, version }]);
  else if (id === ROOT_ID) patches.push([id, { requestedCount: target, loading: true, version }]);
  const ranges = branch === undefined ? whole(target) : beyond_loaded(branch, target);
  return { patches, load: { id, target, isRefresh: false, ranges } };
}

export function collapse_all_change(view: TreeView): TreeChange {
  const patches: BranchPatch[] = [];
  for (const [id, branch] of view.cache) {
    if (id !== ROOT_ID) patches.push([id, { version: branch.version + 1, loading: false }]);
  }
  return {
    patches,
    expanded: new Set([ROOT_ID]),
    selectedId: ROOT_ID,
    dropQueued: (id) => id !== ROOT_ID,
    focusRow: ROOT_ID,
  };
}
