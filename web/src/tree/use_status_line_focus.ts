import { useLayoutEffect, useRef, type RefObject } from "react";
import { focus_is_lost } from "./focus_recovery";
import type { BranchCache, NodeRow } from "./tree_types";

interface PendingFocus {
  folderId: number;
  // Children loaded when the button was pressed: the first new child takes the place of a show-more line.
  loadedBefore: number;
  // False for the root's own error, which stands in place of the whole tree: the root's row then takes its place.
  folderShown: boolean;
}

// "Show more in …" is disabled and "Retry" replaced while their load runs, which would drop the focus to the page
// body. The focus waits on the grid meanwhile, then goes to the line's button if the line is still there, else to
// the row shown in its place: the first new child, the folder's last child, or the folder itself.
export function use_status_line_focus(
  grid: RefObject<HTMLDivElement | null>,
  rowElements: RefObject<Map<number, HTMLDivElement>>,
  cache: BranchCache,
  nodeRows: NodeRow[],
) {
  const pending = useRef<PendingFocus | null>(null);

  useLayoutEffect(() => {
    const waiting = pending.current;
    const branch = waiting === null ? undefined : cache.get(waiting.folderId);
    if (waiting === null || branch === undefined || branch.loading) return;
    pending.current = null;
    if (!focus_is_lost(document.activeElement, grid.current)) return;
    const button = grid.current?.querySelector<HTMLButtonElement>(`[data-folder-id="${waiting.folderId}"] button`);
    const rows = rowElements.current;
    const child = waiting.folderShown ? (branch.children[waiting.loadedBefore] ?? branch.children.at(-1)) : undefined;
    const target = button ?? (child === undefined ? undefined : rows.get(child.id)) ?? rows.get(waiting.folderId);
    target?.focus();
  }, [grid, rowElements, cache, nodeRows]);

  // Called as the button is pressed, before its load changes the rows.
  return (folderId: number) => {
    if (!grid.current?.contains(document.activeElement)) return;
    const loadedBefore = cache.get(folderId)?.children.length ?? 0;
    pending.current = { folderId, loadedBefore, folderShown: rowElements.current.has(folderId) };
    grid.current.focus({ preventScroll: true });
  };
}
