import type { FocusRecovery } from "./tree_types";
import { ROOT_ID } from "./tree_types";

// Where the focus goes after new data removed the focused row: the nearest ancestor still shown, else the root.
// Undefined when nothing is to be done: no record, the row is still there, or the focus has moved elsewhere.
export function recovery_target(
  recovery: FocusRecovery | null,
  hasRow: (id: number) => boolean,
  focusIsLost: boolean,
): number | undefined {
  if (recovery === null || !recovery.shouldRecover) return undefined;
  if (hasRow(recovery.focusedId) || !focusIsLost) return undefined;
  return recovery.ancestors.find(hasRow) ?? ROOT_ID;
}
