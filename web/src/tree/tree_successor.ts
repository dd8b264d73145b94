import { key_kind, WAIT, type Successor } from "../shared/focus_handoff";
import { ROOT_ID, type BranchCache } from "./tree_types";

type LineAction = "more" | "retry";

// The focus key of a folder's "Show more in …" or "Retry" line.
export function line_key(action: LineAction, folderId: number): string {
  return `${action}:${folderId}`;
}

// Where the focus of a row or line of the grid goes when it is removed.
// - An entry's row (a refresh or a collapse took it away): the item that the recovery puts in its place.
// - "Show more in …" and "Retry" change while their load runs. The grid holds the focus meanwhile; then the pressed
//   line takes it back if it is still shown (a show-more line with more to show, an error that came again), else
//   the row shown in its place: the first new child, the folder's last child, or the folder itself (the root's row
//   after the root's own error).
export function tree_successor(
  cache: BranchCache,
  rows: ReadonlyMap<number, HTMLElement>,
  in_place_of: (lostId: number) => HTMLElement | undefined,
): Successor {
  return (lost) => {
    const action = key_kind(lost.key);
    if (lost.key === null) return rows.get(ROOT_ID);
    const id = Number(lost.key.slice(action.length + 1));
    if (action === "node") return in_place_of(id);
    if (action !== "more" && action !== "retry") return rows.get(ROOT_ID);
    const branch = cache.get(id);
    if (branch === undefined) return rows.get(ROOT_ID);
    if (branch.loading) return WAIT;
    // Only a line under the folder's row carries the count; the root's own error stands in place of the whole tree.
    const count = lost.element.closest("[data-loaded-count]")?.getAttribute("data-loaded-count");
    const child = count == null ? undefined : (branch.children[Number(count)] ?? branch.children.at(-1));
    return (child === undefined ? undefined : rows.get(child.id)) ?? rows.get(id);
  };
}
