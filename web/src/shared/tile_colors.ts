export const TILE_COLORS = [
  "#347fe8",
  "#1b9fbb",
  "#6874d6",
  "#419c92",
  "#9572c9",
  "#547ca6",
  "#4671bc",
  "#6391c5",
] as const;

// A stable hash of the name's UTF-16 code units, so an entry has the same colour in the map, the list and the tree.
export function color_for_name(name: string): string {
  let hash = 0;
  for (let i = 0; i < name.length; i += 1) {
    hash = (Math.imul(hash, 31) + name.charCodeAt(i)) >>> 0;
  }
  return TILE_COLORS[hash % TILE_COLORS.length];
}
