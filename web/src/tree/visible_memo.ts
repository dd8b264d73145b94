import type { BranchCache } from "./tree_types";
import { visible_expanded_folders } from "./visible_expanded_folders";

// The visible expanded folders as a set, computed once per cache and expanded set: every load and every queue
// pass asks for it.
export class VisibleMemo {
  private memo: { cache: BranchCache; expanded: ReadonlySet<number>; ids: Set<number> } | undefined;

  ids(cache: BranchCache, expanded: ReadonlySet<number>): Set<number> {
    const memo = this.memo;
    if (memo !== undefined && memo.cache === cache && memo.expanded === expanded) return memo.ids;
    const ids = new Set(visible_expanded_folders(cache, expanded));
    this.memo = { cache, expanded, ids };
    return ids;
  }
}
