import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { make_node } from "../test/test_records";
import type { NodeInfo } from "../shared/records";
import { Treemap } from "./Treemap";
import { TreemapTile } from "./TreemapTile";

afterEach(cleanup);

const noop = () => {};

const folder = make_node({ id: 4, name: "Documents", kind: "directory", logicalBytes: "2048", files: 1234 });
folder.complete = false;
const file = make_node({ id: 6, name: "disk.img", logicalBytes: "1536", complete: false });

function draw_tile(node: NodeInfo, width: number, height: number, running = false) {
  const tile = { x: 10, y: 20, width, height, value: 1, data: node };
  const { container } = render(
    <TreemapTile tile={tile} metric="logical" hovered={false} running={running} onHover={() => {}} onOpen={() => {}} />,
  );
  return container.querySelector("button")!;
}

describe("Treemap", () => {
  it("lays out for 800 × 360 until measured, each tile inset by 2 px, and names itself", () => {
    render(<Treemap nodes={[folder]} metric="logical" hovered={null} onHover={noop} onOpen={noop} running={false} />);
    const tile = screen.getByRole("button", { name: "Open folder Documents, 2 KB" });
    const { left, top, width, height } = tile.style;
    expect([left, top, width, height]).toEqual(["2px", "2px", "796px", "356px"]);
    expect(tile.style.backgroundColor).toBe("rgb(52, 127, 232)");
    expect(screen.getByRole("group", { name: "Storage treemap" })).toBeTruthy();
  });

  it("keeps tiles too small to see out of the tab order", () => {
    const big = make_node({ id: 1, name: "disk.img", logicalBytes: String(10 * 1024 ** 3) });
    const crumbs = Array.from({ length: 199 }, (_, i) => make_node({ id: i + 2, name: `f${i}`, logicalBytes: "4096" }));
    render(<Treemap nodes={[big, ...crumbs]} metric="logical" hovered={null} onHover={noop} onOpen={noop} running={false} />);
    const tiles = screen.getAllByRole("button");
    const drawn = (tile: HTMLElement) => parseFloat(tile.style.width) >= 1 && parseFloat(tile.style.height) >= 1;
    expect(tiles).toHaveLength(200);
    expect(tiles.filter((tile) => tile.tabIndex >= 0)).toEqual(tiles.filter(drawn));
    expect(tiles.filter((tile) => tile.tabIndex < 0).length).toBeGreaterThan(0);
    expect(tiles[0].tabIndex).toBe(0);
  });

  it("reports hover and focus, and opens on click", () => {
    const onHover = vi.fn();
    const onOpen = vi.fn();
    render(<Treemap nodes={[file]} metric="logical" hovered={6} onHover={onHover} onOpen={onOpen} running={false} />);
    const tile = screen.getByRole("button", { name: "Select file disk.img, 1.5 KB" });
    expect(tile.className).toContain("is-hovered");
    fireEvent.mouseEnter(tile);
    fireEvent.blur(tile);
    fireEvent.click(tile);
    expect(onHover.mock.calls).toEqual([[6], [null]]);
    expect(onOpen).toHaveBeenCalledWith(file);
  });

  it.each([
    [95, 66, "map-tile", true],
    [94, 200, "map-tile small", false],
    [200, 65, "map-tile small", false],
    [46, 31, "map-tile small", false],
    [45, 100, "map-tile small tiny", false],
    [300, 30, "map-tile small tiny", false],
  ])("a %d × %d tile has the classes %s", (width, height, classes, withIcon) => {
    const tile = draw_tile(folder, width, height);
    expect(tile.className).toBe(classes);
    expect(tile.querySelector(".tile-name svg") !== null).toBe(withIcon);
    expect(tile.querySelector(".tile-arrow") !== null).toBe(withIcon);
  });

  // The tooltip shows a name's direction controls as marks, and isolates a right-to-left name from the size.
  it.each([
    ["a folder while running", folder, 111, true, "1,234 files · counting", "Documents · 2 KB · still scanning"],
    ["a finished folder", folder, 111, false, "1,234 files · partial", "Documents · 2 KB · incomplete measurement"],
    ["an incomplete file", file, 200, false, "File · partial", "disk.img · 1.5 KB · incomplete measurement"],
    ["a complete file", { ...file, complete: true }, 200, true, "File", "disk.img · 1.5 KB"],
    ["a tile only 110 px high", folder, 110, true, null, "Documents · 2 KB · still scanning"],
    [
      "a name whose own PDI and override would reach the size",
      { ...file, complete: true, name: "a\u2069\u202eplain" },
      200,
      true,
      "File",
      "a⟨PDI⟩⟨RLO⟩plain · 1.5 KB",
    ],
    ["a right-to-left name", { ...file, complete: true, name: "קובץ" }, 200, true, "File", "\u2068קובץ\u2069 · 1.5 KB"],
  ])("detail line and tooltip of %s", (_case, node, height, running, detail, tooltip) => {
    const tile = draw_tile(node, 300, height, running);
    expect(tile.querySelector(".tile-detail")?.textContent ?? null).toBe(detail);
    expect(tile.title).toBe(tooltip);
  });

  it.each([
    [true, "Mapping your space…"],
    [false, "This folder is empty, inaccessible, or its items are filtered out."],
  ])("shows the empty map while running is %s", (running, text) => {
    render(<Treemap nodes={[]} metric="logical" hovered={null} onHover={noop} onOpen={noop} running={running} />);
    expect(screen.getByText(text)).toBeTruthy();
  });
});
