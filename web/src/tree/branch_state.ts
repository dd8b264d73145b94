import { PAGE_LIMIT, ROOT_ID, type TreeBranch } from "./tree_types";
import type { BranchPatch, TreeView } from "./tree_actions";

function new_branch(nodeId: number): TreeBranch {
  return {
    nodeId,
    node: null,
    children: [],
    totalChildren: 0,
    requestedCount: PAGE_LIMIT,
    loading: false,
    error: null,
    version: 1,
    revision: 0,
  };
}

// The tree's state (branches, expansions, the current row) and its subscribers. Every write makes a new snapshot
// and tells each subscriber once, so the view renders once per change.
export class BranchState {
  private state: TreeView = { cache: new Map(), expanded: new Set([ROOT_ID]), selectedId: ROOT_ID };
  private readonly listeners = new Set<() => void>();

  constructor(private readonly changed: (before: TreeView) => void) {}

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  snapshot = (): TreeView => this.state;

  branch(id: number): TreeBranch | undefined {
    return this.state.cache.get(id);
  }

  // Writes branches (creating missing ones) and other state in one change.
  write(patches: BranchPatch[], rest: Partial<TreeView> = {}): void {
    if (patches.length === 0 && Object.keys(rest).length === 0) return;
    let cache = this.state.cache;
    if (patches.length > 0) {
      const next = new Map(cache);
      for (const [id, patch] of patches) next.set(id, { ...(next.get(id) ?? new_branch(id)), ...patch, nodeId: id });
      cache = next;
    }
    this.set({ ...rest, cache });
  }

  set(change: Partial<TreeView>): void {
    const before = this.state;
    this.state = { ...this.state, ...change };
    this.changed(before);
    for (const listener of this.listeners) listener();
  }
}
