import type { NodeInfo } from "../shared/records";

// Which of a folder's children a load reads: runs of places in the backend's order. A load that reads only what
// changed or what is seen costs that, not every child the person has loaded.
export interface ReadRange {
  offset: number;
  limit: number;
}

// What one run brought: `ended` when the folder ended inside it (a short answer, or the folder's count reached).
export interface ReadPiece {
  offset: number;
  children: NodeInfo[];
  ended: boolean;
}

export function whole(target: number): ReadRange[] {
  return [{ offset: 0, limit: target }];
}

// Both sets of runs as one, sorted, overlapping and touching runs joined.
export function merge_ranges(a: readonly ReadRange[], b: readonly ReadRange[]): ReadRange[] {
  const sorted = [...a, ...b].filter((range) => range.limit > 0).sort((x, y) => x.offset - y.offset);
  const merged: ReadRange[] = [];
  for (const range of sorted) {
    const last = merged.at(-1);
    if (last !== undefined && range.offset <= last.offset + last.limit) {
      last.limit = Math.max(last.limit, range.offset + range.limit - last.offset);
    } else {
      merged.push({ ...range });
    }
  }
  return merged;
}

// The held children with the pieces read put in their places. A piece in which the folder ended cuts off what
// was held after it. A child read anew is kept at its new place only: while a scan runs, children move between
// places, and the held copy elsewhere is an older one.
export function spliced_children(held: readonly NodeInfo[], pieces: readonly ReadPiece[]): NodeInfo[] {
  type Place = { node: NodeInfo; fresh: boolean };
  let list: Place[] = held.map((node) => ({ node, fresh: false }));
  for (const piece of [...pieces].sort((x, y) => x.offset - y.offset)) {
    const at = Math.min(piece.offset, list.length);
    const rest = piece.ended ? [] : list.slice(at + piece.children.length);
    list = [...list.slice(0, at), ...piece.children.map((node) => ({ node, fresh: true })), ...rest];
    if (piece.ended) break;
  }
  const readAnew = new Set(list.filter((place) => place.fresh).map((place) => place.node.id));
  const seen = new Set<number>();
  const kept: NodeInfo[] = [];
  for (const { node, fresh } of list) {
    if (seen.has(node.id) || (!fresh && readAnew.has(node.id))) continue;
    seen.add(node.id);
    kept.push(node);
  }
  return kept;
}
