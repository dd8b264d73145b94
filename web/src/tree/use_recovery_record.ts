import { useLayoutEffect, useRef, type RefObject } from "react";
import { can_take_focus, focus_is_idle } from "../shared/focus_handoff";
import { record_recovery, recovery_key } from "./focus_recovery";
import type { FocusRecovery, NodeRow, TreeRow } from "./tree_types";

// Keeps the focused entry's place in the tree up to date: on every change of the rows while the focus is inside
// the grid (the row that holds it, or the current row while the grid itself does), and whenever a row takes it.
// When a change takes that entry's row away while the focus rests on nothing in particular (the row went with
// it, or the grid itself held it), `recover` is called with the focus key of the item in its place
// (`recovery_key`).
export function use_recovery_record(
  grid: RefObject<HTMLDivElement | null>,
  rowElements: RefObject<Map<number, HTMLDivElement>>,
  allRows: readonly TreeRow[],
  nodeRows: readonly NodeRow[],
  selectedId: number,
  recover: (key: string) => void,
) {
  const recovery = useRef<FocusRecovery | null>(null);
  const rows = useRef(nodeRows);
  rows.current = nodeRows;
  const latestRecover = useRef(recover);
  latestRecover.current = recover;
  useLayoutEffect(() => {
    const element = grid.current;
    if (element === null) return;
    const held = recovery.current;
    const shown = new Set(rows.current.map((row) => row.node.id));
    if (held !== null && !shown.has(held.focusedId) && focus_is_idle(element)) {
      recovery.current = null;
      latestRecover.current(recovery_key(held, held.focusedId, allRows));
      return;
    }
    const active = document.activeElement;
    if (active === null || !element.contains(active)) return;
    let focusedId = selectedId;
    for (const [id, row] of rowElements.current) if (row === active) focusedId = id;
    if (shown.has(focusedId)) recovery.current = record_recovery(rows.current, focusedId);
  }, [grid, rowElements, allRows, nodeRows, selectedId]);
  return {
    get current() {
      return recovery.current;
    },
    record(id: number) {
      recovery.current = record_recovery(rows.current, id);
    },
    // The focus left the grid for a control, or for the page when the person clicked on plain text (what lost it
    // is still shown): the entry's place no longer matters.
    left(target: EventTarget | null) {
      queueMicrotask(() => {
        const active = document.activeElement;
        const inside = active !== null && grid.current?.contains(active) === true;
        if (inside) return;
        if (!focus_is_idle() || (target instanceof Element && can_take_focus(target))) recovery.current = null;
      });
    },
  };
}
