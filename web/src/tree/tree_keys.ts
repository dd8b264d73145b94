import type { NodeInfo } from "../shared/records";
import { is_folder, type NodeRow } from "./tree_types";

export type TreeKeyAction =
  | { kind: "none" }
  | { kind: "move"; id: number }
  | { kind: "toggle"; node: NodeInfo }
  | { kind: "open-file"; node: NodeInfo };

const TREE_KEYS = new Set(["ArrowDown", "ArrowUp", "Home", "End", "ArrowRight", "ArrowLeft", "Enter", " "]);

// Whether the tree answers this key at all; every such key keeps the browser's own action from running.
export function is_tree_key(key: string): boolean {
  return TREE_KEYS.has(key);
}

function move_to(rows: readonly NodeRow[], index: number): TreeKeyAction {
  const row = rows[index];
  return row === undefined ? { kind: "none" } : { kind: "move", id: row.node.id };
}

function arrow_right(rows: readonly NodeRow[], index: number): TreeKeyAction {
  const row = rows[index];
  if (!is_folder(row.node)) return { kind: "none" };
  if (!row.expanded) return { kind: "toggle", node: row.node };
  const next = rows[index + 1];
  return next !== undefined && next.depth > row.depth ? move_to(rows, index + 1) : { kind: "none" };
}

function arrow_left(rows: readonly NodeRow[], index: number): TreeKeyAction {
  const row = rows[index];
  if (is_folder(row.node) && row.expanded) return { kind: "toggle", node: row.node };
  const parentId = row.parent?.id;
  const parentIndex = parentId === undefined ? -1 : rows.findIndex((candidate) => candidate.node.id === parentId);
  return parentIndex < 0 ? { kind: "none" } : move_to(rows, parentIndex);
}

// What a key does on the tree's node rows, in display order. The current row is the selected one, else the first.
export function tree_key_action(key: string, rows: readonly NodeRow[], selectedId: number): TreeKeyAction {
  if (rows.length === 0) return { kind: "none" };
  const selectedIndex = rows.findIndex((row) => row.node.id === selectedId);
  const index = selectedIndex < 0 ? 0 : selectedIndex;
  const row = rows[index];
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
      return is_folder(row.node) ? { kind: "toggle", node: row.node } : { kind: "open-file", node: row.node };
    default:
      return { kind: "none" };
  }
}

// Keys typed into the tree's own controls (show more, retry) are theirs, not the tree's.
export function from_inner_control(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest("button, input, select, textarea, a") !== null;
}
