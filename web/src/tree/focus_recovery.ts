import { action_line_key, is_action_line } from "./TreeStatusRow";
import type { FocusRecovery, NodeRow, TreeRow } from "./tree_types";
import { ROOT_ID } from "./tree_types";

// The focused entry's ancestors as the rows show them, nearest first, and its place among its folder's entries:
// taken while its row is shown, so that a refresh that removes the row (and perhaps its folder) still knows
// where it stood.
export function record_recovery(rows: readonly NodeRow[], focusedId: number): FocusRecovery {
  const parents = new Map(rows.map((row) => [row.node.id, row.parent?.id]));
  const ancestors: number[] = [];
  // Each step goes one row up; a chain longer than the rows would be a loop.
  for (let id = parents.get(focusedId); id !== undefined && ancestors.length < rows.length; id = parents.get(id)) {
    ancestors.push(id);
  }
  if (!ancestors.includes(ROOT_ID)) ancestors.push(ROOT_ID);
  const folder = parents.get(focusedId);
  let place = 0;
  for (const row of rows) {
    if (row.node.id === focusedId) break;
    if (row.parent !== null && row.parent.id === folder) place += 1;
  }
  return { focusedId, ancestors, shouldRecover: true, place: folder === undefined ? undefined : place };
}

// The focus key of the item that takes the place of a removed entry. While its folder is still open, the line now
// at the entry's place there: a running scan moves entries down by size, out of the pages loaded, and the person
// keeps their place; past the folder's last entry, its "Show more in …" line, else its last entry. Otherwise the
// nearest ancestor still shown, else the root.
export function recovery_key(recovery: FocusRecovery | null, lostId: number, rows: readonly TreeRow[]): string {
  const node_key = (id: number) => `node:${id}`;
  if (recovery === null || !recovery.shouldRecover || recovery.focusedId !== lostId) return node_key(ROOT_ID);
  const shown = new Set(rows.flatMap((row) => (row.type === "node" ? [row.node.id] : [])));
  const folder = recovery.ancestors[0];
  if (recovery.place !== undefined && shown.has(folder)) {
    const entries = rows.filter((row): row is NodeRow => row.type === "node" && row.parent?.id === folder);
    const line = rows.find((row) => is_action_line(row) && row.parentNode.id === folder);
    const entry = entries[recovery.place];
    if (entry !== undefined) return node_key(entry.node.id);
    if (line !== undefined && is_action_line(line)) return action_line_key(line);
    if (entries.length > 0) return node_key(entries[entries.length - 1].node.id);
  }
  return node_key(recovery.ancestors.find((id) => shown.has(id)) ?? ROOT_ID);
}
