import type { FocusRecovery, NodeRow } from "./tree_types";
import { ROOT_ID } from "./tree_types";

// The focused entry's ancestors as the rows show them, nearest first: taken while its row is shown, so that a
// refresh that removes the row (and perhaps its folder) still knows where it stood.
export function record_recovery(rows: readonly NodeRow[], focusedId: number): FocusRecovery {
  const parents = new Map(rows.map((row) => [row.node.id, row.parent?.id]));
  const ancestors: number[] = [];
  // Each step goes one row up; a chain longer than the rows would be a loop.
  for (let id = parents.get(focusedId); id !== undefined && ancestors.length < rows.length; id = parents.get(id)) {
    ancestors.push(id);
  }
  if (!ancestors.includes(ROOT_ID)) ancestors.push(ROOT_ID);
  return { focusedId, ancestors, shouldRecover: true };
}

// Where the focus of a removed entry goes: the nearest ancestor still shown, else the root.
export function recovery_target(recovery: FocusRecovery | null, lostId: number, hasRow: (id: number) => boolean): number {
  if (recovery === null || !recovery.shouldRecover || recovery.focusedId !== lostId) return ROOT_ID;
  return recovery.ancestors.find(hasRow) ?? ROOT_ID;
}
