import type { BranchCache, TreeRow } from "./tree_types";

export interface SiblingPosition {
  posInSet: number;
  setSize: number;
}

// Each entry's place among its folder's entries and the folder's count, for a tree whose items are not all in the
// document and whose folders are not all loaded: a screen reader then reads "3 of 5,000" from these, as the
// folder's badge counts, not from the items it finds. A folder's loaded children are its first ones, in order,
// so an entry's place is its place among them. The "Show more in …" and "Retry" lines are no entries of the
// folder, and lines that only say something get none either.
export function sibling_positions(rows: readonly TreeRow[], cache: BranchCache): (SiblingPosition | undefined)[] {
  const places = new Map<number, number>();
  return rows.map((row) => {
    if (row.type !== "node") return undefined;
    if (row.parent === null) return { posInSet: 1, setSize: 1 };
    const folder = row.parent.id;
    const place = (places.get(folder) ?? 0) + 1;
    places.set(folder, place);
    const branch = cache.get(folder);
    const count = Math.max(branch?.totalChildren ?? 0, branch?.children.length ?? 0, place);
    return { posInSet: place, setSize: count };
  });
}
