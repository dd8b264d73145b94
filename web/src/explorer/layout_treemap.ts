// Squarified treemap layout (Bruls, Huizing and van Wijk): rows of tiles whose aspect ratios stay close to 1.

export interface TreemapItem<T> {
  value: number;
  data: T;
}

export interface MapTile<T> {
  x: number;
  y: number;
  width: number;
  height: number;
  value: number;
  data: T;
}

// The worst aspect ratio of the row areas[start..end) laid along a side; areas are sorted largest first.
function worst(areas: number[], start: number, end: number, side: number): number {
  if (end <= start || side === 0) return Infinity;
  let sum = 0;
  for (let i = start; i < end; i += 1) sum += areas[i];
  const sideSquared = side * side;
  return Math.max((sideSquared * areas[start]) / (sum * sum), (sum * sum) / (sideSquared * areas[end - 1]));
}

export function layout_treemap<T>(items: TreemapItem<T>[], width: number, height: number): MapTile<T>[] {
  if (!(width > 0) || !(height > 0)) return [];
  // Array sort is stable, so equal sizes keep the order in which the backend listed them.
  const sized = items.filter((item) => Number.isFinite(item.value) && item.value > 0);
  const sorted = sized.sort((a, b) => b.value - a.value);
  const total = sorted.reduce((sum, item) => sum + item.value, 0);
  if (total === 0) return [];
  const areas = sorted.map((item) => (item.value * width * height) / total);

  const tiles: MapTile<T>[] = [];
  let x0 = 0;
  let y0 = 0;
  let freeWidth = width;
  let freeHeight = height;
  let next = 0;
  while (next < sorted.length) {
    const side = Math.min(freeWidth, freeHeight);
    let end = next + 1;
    while (end < sorted.length && worst(areas, next, end + 1, side) <= worst(areas, next, end, side)) end += 1;
    let rowArea = 0;
    for (let i = next; i < end; i += 1) rowArea += areas[i];

    if (freeWidth >= freeHeight) {
      const thickness = freeHeight === 0 ? 0 : rowArea / freeHeight;
      let y = y0;
      for (let i = next; i < end; i += 1) {
        const tileHeight = thickness === 0 ? 0 : areas[i] / thickness;
        tiles.push({ x: x0, y, width: thickness, height: tileHeight, value: sorted[i].value, data: sorted[i].data });
        y += tileHeight;
      }
      x0 += thickness;
      freeWidth = Math.max(0, freeWidth - thickness);
    } else {
      const thickness = freeWidth === 0 ? 0 : rowArea / freeWidth;
      let x = x0;
      for (let i = next; i < end; i += 1) {
        const tileWidth = thickness === 0 ? 0 : areas[i] / thickness;
        tiles.push({ x, y: y0, width: tileWidth, height: thickness, value: sorted[i].value, data: sorted[i].data });
        x += tileWidth;
      }
      y0 += thickness;
      freeHeight = Math.max(0, freeHeight - thickness);
    }
    next = end;
  }
  return tiles;
}
