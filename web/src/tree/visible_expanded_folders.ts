import { is_folder, ROOT_ID, type BranchCache } from "./tree_types";

// The folders whose rows can be seen open: expanded, loaded in their parent's children, and below such folders only.
// Breadth first from the root, which is always first.
export function visible_expanded_folders(cache: BranchCache, expanded: ReadonlySet<number>): number[] {
  const result = [ROOT_ID];
  if (!expanded.has(ROOT_ID)) return result;
  const seen = new Set(result);
  for (let index = 0; index < result.length; index += 1) {
    for (const child of cache.get(result[index])?.children ?? []) {
      if (!is_folder(child) || !expanded.has(child.id) || seen.has(child.id)) continue;
      seen.add(child.id);
      result.push(child.id);
    }
  }
  return result;
}
