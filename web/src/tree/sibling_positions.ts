import type { TreeRow } from "./tree_types";

export interface SiblingPosition {
  posInSet: number;
  setSize: number;
}

// Each item's place among the items of its folder (its entries and its "Show more in …" or "Retry" line), for a
// tree whose items are not all in the document: a screen reader then reads "3 of 450" from these, not from
// the items it finds. Lines that only say something get none.
export function sibling_positions(rows: readonly TreeRow[]): (SiblingPosition | undefined)[] {
  const sizes = new Map<number, number>();
  const folder_of = (row: TreeRow): number | undefined => {
    if (row.type === "node") return row.parent?.id ?? -1;
    return row.type === "pagination" || row.type === "error" ? row.parentNode.id : undefined;
  };
  const places = rows.map((row) => {
    const folder = folder_of(row);
    if (folder === undefined) return undefined;
    const place = (sizes.get(folder) ?? 0) + 1;
    sizes.set(folder, place);
    return { folder, place };
  });
  return places.map((entry) =>
    entry === undefined ? undefined : { posInSet: entry.place, setSize: sizes.get(entry.folder) ?? entry.place },
  );
}
