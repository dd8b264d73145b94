import { ROOT_ID, type BranchCache } from "./tree_types";

function parent_in_cache(cache: BranchCache, id: number): number | undefined {
  for (const [folderId, branch] of cache) {
    if (branch.children.some((child) => child.id === id)) return folderId;
  }
  return undefined;
}

// The folders above a node as far as the cache knows them, nearest first, always ending at the root.
export function ancestor_chain(cache: BranchCache, id: number): number[] {
  const result: number[] = [];
  const seen = new Set<number>();
  let current = id;
  while (current !== ROOT_ID && !seen.has(current)) {
    seen.add(current);
    const parent = parent_in_cache(cache, current);
    if (parent === undefined) {
      result.push(ROOT_ID);
      break;
    }
    result.push(parent);
    current = parent;
  }
  if (!result.includes(ROOT_ID)) result.push(ROOT_ID);
  return result;
}
