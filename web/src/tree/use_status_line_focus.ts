import { useLayoutEffect, useRef, type RefObject } from "react";
import { focus_is_lost } from "./focus_recovery";
import { ROOT_ID, type BranchCache, type NodeRow } from "./tree_types";

export type StatusLineAction = "more" | "retry";

// The button of the line that was pressed, if that line is still shown: a folder's line may turn from an error
// into a show-more line, whose button is no place for the focus of a Retry.
const LINE_BUTTONS: Record<StatusLineAction, string> = {
  more: ".tree-more-button",
  retry: ".tree-retry-button",
};

function line_button(grid: HTMLElement | null, folderId: number, action: StatusLineAction): HTMLElement | null {
  if (grid === null) return null;
  if (action === "retry" && folderId === ROOT_ID) return grid.querySelector(".tree-root-error button");
  return grid.querySelector(`[data-folder-id="${folderId}"] ${LINE_BUTTONS[action]}`);
}

interface PendingFocus {
  folderId: number;
  action: StatusLineAction;
  // Children loaded when the button was pressed: the first new child takes the place of a show-more line.
  loadedBefore: number;
  // False for the root's own error, which stands in place of the whole tree: the root's row then takes its place.
  folderShown: boolean;
}

// "Show more in …" is disabled and "Retry" replaced while their load runs, which would drop the focus to the page
// body. The focus waits on the grid meanwhile, then goes to the pressed line's button if that line is still there
// (a show-more line with more to show, an error that came again), else to the row shown in its place: the first
// new child, the folder's last child, or the folder itself (the root's row after the root's own error).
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
    const button = line_button(grid.current, waiting.folderId, waiting.action);
    const rows = rowElements.current;
    const child = waiting.folderShown ? (branch.children[waiting.loadedBefore] ?? branch.children.at(-1)) : undefined;
    const target = button ?? (child === undefined ? undefined : rows.get(child.id)) ?? rows.get(waiting.folderId);
    target?.focus();
  }, [grid, rowElements, cache, nodeRows]);

  // Called as the button is pressed, before its load changes the rows.
  return (folderId: number, action: StatusLineAction) => {
    if (!grid.current?.contains(document.activeElement)) return;
    const loadedBefore = cache.get(folderId)?.children.length ?? 0;
    pending.current = { folderId, action, loadedBefore, folderShown: rowElements.current.has(folderId) };
    grid.current.focus({ preventScroll: true });
  };
}
