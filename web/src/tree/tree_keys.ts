import type { NodeInfo } from "../shared/records";
import { is_folder, type ErrorRow, type NodeRow, type PaginationRow } from "./tree_types";

// The rows the tree's keys move between, in display order: the entries and the lines that act ("Show more in …",
// "Retry"); lines that only say something are passed over.
export type TreeItemRow = NodeRow | PaginationRow | ErrorRow;

export type TreeKeyAction =
  | { kind: "none" }
  | { kind: "move"; row: TreeItemRow }
  | { kind: "toggle"; node: NodeInfo }
  | { kind: "open-file"; node: NodeInfo }
  | { kind: "operate"; line: PaginationRow | ErrorRow };

const TREE_KEYS = new Set(["ArrowDown", "ArrowUp", "Home", "End", "ArrowRight", "ArrowLeft", "Enter", " "]);

// Whether the tree answers this key at all; every such key keeps the browser's own action from running.
export function is_tree_key(key: string): boolean {
  return TREE_KEYS.has(key);
}

function move_to(rows: readonly TreeItemRow[], index: number): TreeKeyAction {
  const row = rows[index];
  return row === undefined ? { kind: "none" } : { kind: "move", row };
}

function depth_of(row: TreeItemRow | undefined): number {
  return row?.depth ?? -1;
}

function arrow_right(rows: readonly TreeItemRow[], index: number): TreeKeyAction {
  const row = rows[index];
  if (row.type !== "node" || !is_folder(row.node)) return { kind: "none" };
  if (!row.expanded) return { kind: "toggle", node: row.node };
  return depth_of(rows[index + 1]) > row.depth ? move_to(rows, index + 1) : { kind: "none" };
}

function arrow_left(rows: readonly TreeItemRow[], index: number): TreeKeyAction {
  const row = rows[index];
  if (row.type === "node" && is_folder(row.node) && row.expanded) return { kind: "toggle", node: row.node };
  const parentId = row.type === "node" ? row.parent?.id : row.parentNode.id;
  const parentIndex =
    parentId === undefined ? -1 : rows.findIndex((candidate) => candidate.type === "node" && candidate.node.id === parentId);
  return parentIndex < 0 ? { kind: "none" } : move_to(rows, parentIndex);
}

function enter(row: TreeItemRow): TreeKeyAction {
  if (row.type !== "node") return { kind: "operate", line: row };
  return is_folder(row.node) ? { kind: "toggle", node: row.node } : { kind: "open-file", node: row.node };
}

// What a key does on the tree's rows, from the current one (its index in `rows`).
export function tree_key_action(key: string, rows: readonly TreeItemRow[], index: number): TreeKeyAction {
  if (rows.length === 0) return { kind: "none" };
  switch (key) {
    case "ArrowDown":
      return move_to(rows, index + 1);
    case "ArrowUp":
      return move_to(rows, index - 1);
    case "Home":
      return move_to(rows, 0);
    case "End":
      return move_to(rows, rows.length - 1);
    case "ArrowRight":
      return arrow_right(rows, index);
    case "ArrowLeft":
      return arrow_left(rows, index);
    case "Enter":
    case " ":
      return enter(rows[index]);
    default:
      return { kind: "none" };
  }
}

// Keys typed into a control inside the tree are that control's, not the tree's.
export function from_inner_control(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest("button, input, select, textarea, a") !== null;
}
