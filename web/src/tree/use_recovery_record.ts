import { useLayoutEffect, useRef, type RefObject } from "react";
import { record_recovery } from "./focus_recovery";
import type { FocusRecovery, NodeRow } from "./tree_types";

// Keeps the focused entry's place in the tree up to date: on every change of the rows while the focus is inside
// the grid (the row that holds it, or the current row while the grid itself does), and whenever a row takes it.
export function use_recovery_record(
  grid: RefObject<HTMLDivElement | null>,
  rowElements: RefObject<Map<number, HTMLDivElement>>,
  nodeRows: readonly NodeRow[],
  selectedId: number,
) {
  const recovery = useRef<FocusRecovery | null>(null);
  const rows = useRef(nodeRows);
  rows.current = nodeRows;
  useLayoutEffect(() => {
    const active = document.activeElement;
    if (grid.current === null || active === null || !grid.current.contains(active)) return;
    let focusedId = selectedId;
    for (const [id, element] of rowElements.current) if (element === active) focusedId = id;
    if (rows.current.some((row) => row.node.id === focusedId)) recovery.current = record_recovery(rows.current, focusedId);
  }, [grid, rowElements, nodeRows, selectedId]);
  return {
    get current() {
      return recovery.current;
    },
    record(id: number) {
      recovery.current = record_recovery(rows.current, id);
    },
  };
}
