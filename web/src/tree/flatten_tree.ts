import type { NodeInfo } from "../shared/records";
import { is_folder, ROOT_ID, type BranchCache, type TreeBranch, type TreeRow } from "./tree_types";

export interface FlatTree {
  rows: TreeRow[];
  maxDepth: number;
}

interface Frame {
  parentNode: NodeInfo;
  depth: number;
  branch: TreeBranch;
  next: number;
}

// A folder's own branch may have been refreshed after its parent's list: show the fresher record.
function shown_node(child: NodeInfo, childBranch: TreeBranch | undefined, parentBranch: TreeBranch): NodeInfo {
  if (!is_folder(child) || !childBranch?.node) return child;
  return (childBranch.revision ?? 0) > (parentBranch.revision ?? 0) ? childBranch.node : child;
}

// The line that stands in for a folder's children before any child row, or undefined when the children follow.
function lead_row(frame: Frame): TreeRow | undefined {
  const { branch, parentNode, depth } = frame;
  if (branch.children.length > 0) return undefined;
  if (branch.loading) return { type: "loading", parentNode, depth };
  if (branch.error !== null) return { type: "error", parentNode, depth, error: branch.error };
  // A branch that no load has filled yet is unknown, not empty: its load is queued or on its way.
  if (branch.revision === 0) return { type: "loading", parentNode, depth };
  if (branch.totalChildren === 0) return { type: "empty", parentNode, depth };
  return undefined;
}

function trailing_rows(frame: Frame): TreeRow[] {
  const { branch, parentNode, depth } = frame;
  if (branch.error !== null) return [{ type: "error", parentNode, depth, error: branch.error }];
  if (branch.children.length >= branch.totalChildren) return [];
  const loadedCount = branch.children.length;
  return [{ type: "pagination", parentNode, depth, loadedCount, totalCount: branch.totalChildren, loading: branch.loading }];
}

// The rows of the tree in display order, from the cache and the expanded set, and the deepest depth shown.
export function flatten_tree(cache: BranchCache, expanded: ReadonlySet<number>): FlatTree {
  const root = cache.get(ROOT_ID);
  if (!root?.node) return { rows: [], maxDepth: 0 };
  const rootExpanded = expanded.has(ROOT_ID);
  const rows: TreeRow[] = [{ type: "node", node: root.node, parent: null, depth: 0, expanded: rootExpanded }];
  if (!rootExpanded) return { rows, maxDepth: 0 };

  let maxDepth = 0;
  // A folder is opened once at most, so a parent chain that loops cannot make the walk endless.
  const opened = new Set<number>([ROOT_ID]);
  const stack: Frame[] = [{ parentNode: root.node, depth: 1, branch: root, next: 0 }];
  while (stack.length > 0) {
    const frame = stack[stack.length - 1];
    maxDepth = Math.max(maxDepth, frame.depth);
    if (frame.next === 0) {
      const lead = lead_row(frame);
      if (lead !== undefined) {
        rows.push(lead);
        stack.pop();
        continue;
      }
    }
    if (frame.next < frame.branch.children.length) {
      const child = frame.branch.children[frame.next];
      frame.next += 1;
      const childBranch = cache.get(child.id);
      const node = shown_node(child, childBranch, frame.branch);
      const childExpanded = is_folder(child) && expanded.has(child.id);
      rows.push({ type: "node", node, parent: frame.parentNode, depth: frame.depth, expanded: childExpanded });
      if (!childExpanded || opened.has(child.id)) continue;
      opened.add(child.id);
      if (childBranch === undefined) {
        rows.push({ type: "loading", parentNode: node, depth: frame.depth + 1 });
      } else {
        stack.push({ parentNode: node, depth: frame.depth + 1, branch: childBranch, next: 0 });
      }
      continue;
    }
    rows.push(...trailing_rows(frame));
    stack.pop();
  }
  return { rows, maxDepth };
}
