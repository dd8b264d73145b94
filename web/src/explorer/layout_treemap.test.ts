import { describe, expect, it } from "vitest";
import { layout_treemap } from "./layout_treemap";

function rounded(tiles: { x: number; y: number; width: number; height: number }[]) {
  const one = (n: number) => Math.round(n * 10) / 10;
  return tiles.map((t) => [one(t.x), one(t.y), one(t.width), one(t.height)]);
}

describe("layout_treemap", () => {
  it("squarifies the classic example into seven rectangles", () => {
    const items = [6, 6, 4, 3, 2, 2, 1].map((value, index) => ({ value, data: index }));
    const tiles = layout_treemap(items, 600, 400);
    expect(rounded(tiles)).toEqual([
      [0, 0, 300, 200],
      [0, 200, 300, 200],
      [300, 0, 171.4, 233.3],
      [471.4, 0, 128.6, 233.3],
      [300, 233.3, 120, 166.7],
      [420, 233.3, 120, 166.7],
      [540, 233.3, 60, 166.7],
    ]);
    expect(tiles.map((t) => t.data)).toEqual([0, 1, 2, 3, 4, 5, 6]);
  });

  it("sorts largest first and keeps the given order among equal sizes", () => {
    const equal = Array.from({ length: 10 }, (_, index) => ({ value: 5, data: `item-${index}` }));
    expect(layout_treemap(equal, 800, 360).map((t) => t.data)).toEqual(equal.map((item) => item.data));
    const mixed = [
      { value: 1, data: "small" },
      { value: 9, data: "big" },
      { value: 1, data: "small-too" },
    ];
    expect(layout_treemap(mixed, 100, 100).map((t) => t.data)).toEqual(["big", "small", "small-too"]);
  });

  it("lets one child fill the whole map", () => {
    const [tile] = layout_treemap([{ value: 42, data: "only" }], 800, 360);
    expect(tile).toEqual({ x: 0, y: 0, width: 800, height: 360, value: 42, data: "only" });
  });

  it.each([
    ["a zero width", [{ value: 1, data: 0 }], 0, 360],
    ["a zero height", [{ value: 1, data: 0 }], 800, 0],
    ["only zero, negative and non-finite sizes", [0, -3, NaN, Infinity].map((value) => ({ value, data: 0 })), 800, 360],
    ["no items", [], 800, 360],
  ])("lays out nothing for %s", (_case, items, width, height) => {
    expect(layout_treemap(items, width, height)).toEqual([]);
  });

  it("covers the map exactly with the sized items only", () => {
    const items = [0, 7, 3, 0, 12, 1, 1, 5].map((value, index) => ({ value, data: index }));
    const tiles = layout_treemap(items, 640, 300);
    expect(tiles).toHaveLength(6);
    const area = tiles.reduce((sum, t) => sum + t.width * t.height, 0);
    expect(area).toBeCloseTo(640 * 300, 6);
    for (const t of tiles) {
      expect(t.x + t.width).toBeLessThanOrEqual(640 + 1e-9);
      expect(t.y + t.height).toBeLessThanOrEqual(300 + 1e-9);
    }
  });
});
