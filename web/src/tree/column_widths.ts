// The four fixed columns after the name: size, share, files, status.
const FIXED_COLUMNS_PX = [110, 140, 85, 45];
const FIXED_TOTAL_PX = FIXED_COLUMNS_PX.reduce((sum, width) => sum + width, 0);

export interface TreeColumns {
  nameMinPx: number;
  gridMinPx: number;
  template: string;
}

// Deep trees widen the name column instead of squeezing names; the grid then scrolls sideways.
export function tree_columns(maxDepth: number): TreeColumns {
  const nameMinPx = Math.max(280, 180 + 22 * (maxDepth + 1));
  const template = [`minmax(${nameMinPx}px, 1.8fr)`, ...FIXED_COLUMNS_PX.map((width) => `${width}px`)].join(" ");
  return { nameMinPx, gridMinPx: nameMinPx + FIXED_TOTAL_PX, template };
}
