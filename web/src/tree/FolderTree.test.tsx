import axe from "axe-core";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { FakeTreeBackend } from "../test/fake_tree_backend";

// The tree sends `browse` through the shell's bridge, which must be on the window before the client loads.
const server = await vi.hoisted(async () => {
  const { install_fake_bridge } = await import("../test/fake_bridge");
  const state: { backend: FakeTreeBackend | undefined } = { backend: undefined };
  install_fake_bridge((name, args) => {
    if (name !== "browse" || state.backend === undefined) throw `unexpected ${name}`;
    return state.backend.browse(args as Parameters<FakeTreeBackend["browse"]>[0]);
  });
  return state;
});

import { FakeTreeBackend as Backend, make_file, make_node, settle } from "../test/fake_tree_backend";
import { FolderTree, type FolderTreeProps } from "./FolderTree";

// scan ─ docs ─ drafts ─ plan.txt
//      │      └ memo.txt
//      ├ empty
//      └ song.mp3
function sample_backend(): Backend {
  return new Backend().add(
    make_node(0, "scan", null, { logicalBytes: "4000" }),
    make_node(1, "docs", 0, { logicalBytes: "3000", files: 2 }),
    make_node(2, "empty", 0, { logicalBytes: "0", files: 0 }),
    make_file(3, "song.mp3", 0, { logicalBytes: "1000", shared: true }),
    make_node(4, "drafts", 1, { logicalBytes: "2000" }),
    make_file(5, "memo.txt", 1, { logicalBytes: "2" }),
    make_file(6, "plan.txt", 4, { logicalBytes: "2000" }),
  );
}

let onFileSelect: ReturnType<typeof vi.fn<FolderTreeProps["onFileSelect"]>>;

beforeEach(() => {
  server.backend = sample_backend();
  onFileSelect = vi.fn<FolderTreeProps["onFileSelect"]>();
});
afterEach(cleanup);

function props(extra: Partial<FolderTreeProps> = {}): FolderTreeProps {
  return { scanId: "s1", scanStatus: "completed", metric: "logical", active: true, onFileSelect, ...extra };
}

async function render_tree(extra: Partial<FolderTreeProps> = {}) {
  const view = render(<FolderTree {...props(extra)} />);
  await act(settle);
  return view;
}

function item(name: string): HTMLElement {
  return screen.getByRole("treeitem", { name });
}

// The button face drawn in an action line, by the words on it: a click on it runs the line's action.
function face_of(line: string): HTMLElement {
  return within(item(line)).getByText(/^(Show more in|Retry)$/);
}

function shown_items(): string[] {
  return screen.queryAllByRole("treeitem").map((element) => element.getAttribute("aria-label") ?? "");
}

async function press(key: string): Promise<boolean> {
  const target = document.activeElement ?? document.body;
  let notPrevented = true;
  await act(async () => {
    notPrevented = fireEvent.keyDown(target, { key });
    await settle();
  });
  return notPrevented;
}

describe("FolderTree", () => {
  it("shows the whole first level with the roles, names and states of a tree", async () => {
    await render_tree();
    const tree = screen.getByRole("tree", { name: "Folder tree" });
    expect(tree.getAttribute("tabindex")).toBe("-1");
    expect(shown_items()).toEqual(["scan", "docs", "empty", "song.mp3"]);
    expect(item("scan")).toMatchObject({ tabIndex: 0 });
    expect(item("scan").getAttribute("aria-level")).toBe("1");
    expect(item("scan").getAttribute("aria-expanded")).toBe("true");
    expect(item("scan").getAttribute("aria-selected")).toBe("true");
    expect(item("docs")).toMatchObject({ tabIndex: -1 });
    expect(item("docs").getAttribute("aria-level")).toBe("2");
    expect(item("docs").getAttribute("aria-expanded")).toBe("false");
    expect(item("song.mp3").hasAttribute("aria-expanded")).toBe(false);
    // The header row is outside the tree's roles, so nothing in it carries a name.
    expect(tree.querySelector(".tree-header [aria-label]")).toBeNull();
    expect(within(item("docs")).getByText("75.0%")).toBeTruthy();
    expect(within(item("scan")).getByText("—")).toBeTruthy();
    expect(within(item("song.mp3")).getByTitle("Shares its underlying data with another hard link")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Collapse all folders" }).getAttribute("title")).toBe(
      "Collapse all folders",
    );
  });

  it("says it is loading until the root arrives, and offers Retry when it fails", async () => {
    server.backend!.hold = true;
    server.backend!.fail = () => "unable to open database file";
    await render_tree();
    expect(screen.getByText("Loading folder tree…")).toBeTruthy();
    await act(async () => {
      server.backend!.release();
      await settle();
    });
    expect(screen.getByText("unable to open database file")).toBeTruthy();
    server.backend!.fail = undefined;
    server.backend!.hold = false;
    await act(async () => {
      fireEvent.click(face_of("Retry"));
      await settle();
    });
    expect(shown_items()).toContain("docs");
  });

  it("tells an empty folder, a folder that failed, and offers to retry it", async () => {
    await render_tree();
    fireEvent.click(item("empty"));
    await act(settle);
    expect(screen.getByText("Empty folder").closest("[role=none]")).toBeTruthy();
    server.backend!.fail = (args) => (args.nodeId === 1 ? "Permission denied (os error 13)" : undefined);
    fireEvent.click(item("docs"));
    await act(settle);
    expect(screen.getByText("Permission denied (os error 13)")).toBeTruthy();
    server.backend!.fail = undefined;
    fireEvent.click(face_of("Retry loading docs"));
    await act(settle);
    expect(shown_items()).toEqual(["scan", "docs", "drafts", "memo.txt", "empty", "song.mp3"]);
  });

  // "empty" holds 201 files, one more than a page; docs fails to load.
  async function show_both_action_lines() {
    for (let id = 100; id < 301; id += 1) server.backend!.add(make_file(id, `f${id}`, 2));
    server.backend!.fail = (args) => (args.nodeId === 1 ? "Permission denied (os error 13)" : undefined);
    await render_tree();
    fireEvent.click(item("empty"));
    fireEvent.click(item("docs"));
    await act(settle);
  }

  // axe's time grows with the document, so the tree is drawn as on screen: a 360 px view scrolled to the end, where
  // docs' show-more line (docs holds 203) meets empty's retry line and a gap stands in for the rows above. Only
  // violations are gathered: describing every passing element is most of axe's work.
  it("keeps its show-more and retry lines inside the tree pattern", async () => {
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
      return this.classList.contains("tree-scroll") ? 360 : 0;
    });
    vi.spyOn(HTMLElement.prototype, "scrollTop", "get").mockImplementation(function (this: HTMLElement) {
      return this.classList.contains("tree-scroll") ? Number.MAX_SAFE_INTEGER : 0;
    });
    for (let id = 100; id < 301; id += 1) server.backend!.add(make_file(id, `f${id}`, 1));
    server.backend!.fail = (args) => (args.nodeId === 2 ? "Permission denied (os error 13)" : undefined);
    await render_tree();
    fireEvent.click(item("docs"));
    await act(settle);
    fireEvent.click(item("empty"));
    await act(settle);
    expect(shown_items()).toEqual(expect.arrayContaining(["Show more in docs", "Retry loading empty"]));
    expect(item("Retry loading empty").getAttribute("aria-describedby")).toBeTruthy();
    const rules = ["aria-required-children", "aria-required-parent", "nested-interactive"];
    const found = await axe.run(screen.getByRole("tree"), { runOnly: rules, resultTypes: ["violations"] });
    expect(found.violations.map((violation) => violation.id)).toEqual([]);
  });

  it.each([
    ["Show more in empty", "200 of 201"],
    ["Retry loading docs", "Permission denied (os error 13)"],
  ])("runs %s from its button face only, not from a click on its text", async (line, text) => {
    await show_both_action_lines();
    server.backend!.fail = undefined;
    const asked = server.backend!.calls.length;
    fireEvent.click(within(item(line)).getByText(text));
    await act(settle);
    expect(server.backend!.calls.length).toBe(asked);
    expect(within(item(line)).getByText(text)).toBeTruthy();
    fireEvent.click(face_of(line));
    await act(settle);
    expect(server.backend!.calls.length).toBeGreaterThan(asked);
    expect(screen.queryByRole("treeitem", { name: line })).toBeNull();
  });

  it("pages a large folder with a show-more button and a count", async () => {
    for (let id = 100; id < 301; id += 1) server.backend!.add(make_file(id, `f${id}`, 2));
    await render_tree();
    fireEvent.click(item("empty"));
    await act(settle);
    expect(screen.getByText("200 of 201")).toBeTruthy();
    // Each entry tells the folder's count and its own place in it; the show-more line is no entry.
    const place = (name: string) => ["aria-posinset", "aria-setsize"].map((key) => item(name).getAttribute(key));
    expect([place("f100"), place("f299"), place("empty"), place("song.mp3")]).toEqual([
      ["1", "201"], ["200", "201"], ["2", "3"], ["3", "3"],
    ]);
    expect(place("Show more in empty")).toEqual([null, null]);
    fireEvent.click(face_of("Show more in empty"));
    await act(settle);
    expect(screen.queryByRole("treeitem", { name: "Show more in empty" })).toBeNull();
    expect(shown_items()).toHaveLength(4 + 201);
  });

  it("toggles a folder from its chevron without the row's own click toggling it back", async () => {
    await render_tree();
    const chevron = item("docs").querySelector(".tree-chevron") as HTMLElement;
    fireEvent.click(chevron);
    await act(settle);
    expect(item("docs").getAttribute("aria-expanded")).toBe("true");
    expect(item("docs").getAttribute("aria-selected")).toBe("true");
  });

  it("opens a file on click", async () => {
    await render_tree();
    fireEvent.click(item("song.mp3"));
    expect(onFileSelect).toHaveBeenCalledWith(expect.objectContaining({ id: 3 }));
  });

  it.each([
    ["scanning", "Still scanning"],
    ["cancelled", "Incomplete measurement"],
  ] as const)("names an entry still measured by its dot too, while the scan is %s", async (scanStatus, text) => {
    server.backend!.add(make_node(4, "drafts", 1, { logicalBytes: "2000", complete: false }));
    await render_tree({ scanStatus });
    fireEvent.click(item("docs"));
    await act(settle);
    const row = item(`drafts ${text}`);
    expect(within(row).getByRole("img", { name: text }).getAttribute("title")).toBe(text);
    expect(item("docs")).toBeTruthy();
  });

  it("keeps its state while inactive and renders nothing then", async () => {
    const view = await render_tree();
    fireEvent.click(item("docs"));
    await act(settle);
    view.rerender(<FolderTree {...props({ active: false })} />);
    expect(screen.queryByRole("tree")).toBeNull();
    view.rerender(<FolderTree {...props({ active: true })} />);
    await act(settle);
    expect(item("docs").getAttribute("aria-expanded")).toBe("true");
    expect(screen.queryByText(/^Loading /)).toBeNull();
  });
});

describe("FolderTree at any size", () => {
  // The scrolled part of the tree, laid out as the stylesheet draws it: 360 px high (the test document lays out
  // nothing). Rows are 36 px high.
  let scrollTop = 0;
  beforeEach(() => {
    scrollTop = 0;
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
      return this.classList.contains("tree-scroll") ? 360 : 0;
    });
    vi.spyOn(HTMLElement.prototype, "scrollTop", "get").mockImplementation(function (this: HTMLElement) {
      return this.classList.contains("tree-scroll") ? scrollTop : 0;
    });
  });
  afterEach(() => vi.restoreAllMocks());

  async function render_wide_root(count: number) {
    for (let id = 100; id < 100 + count; id += 1) server.backend!.add(make_file(id, `f${id - 100}`, 0, { logicalBytes: "1" }));
    await render_tree();
    act(() => item("scan").focus());
    // The show-more line is the last item, far below the view: the keys reach it.
    for (let loaded = 200; loaded < count + 3; loaded += 200) {
      await press("End");
      expect(document.activeElement).toBe(screen.getByRole("treeitem", { name: "Show more in scan" }));
      await press("Enter");
    }
  }

  it("holds only the rows around the view, each with its place among its folder's items", async () => {
    await render_wide_root(1000);
    const shown = shown_items();
    expect(shown.length).toBeLessThan(40);
    expect(shown.slice(0, 3)).toEqual(["scan", "docs", "empty"]);
    const docs = item("docs");
    expect([docs.getAttribute("aria-posinset"), docs.getAttribute("aria-setsize")]).toEqual(["1", "1003"]);

    // 500 rows down: the rows there are drawn, and the first ones are not.
    scrollTop = 500 * 36;
    await act(async () => {
      fireEvent.scroll(document.querySelector(".tree-scroll")!);
      await new Promise((resolve) => requestAnimationFrame(resolve));
    });
    expect(shown_items()).toContain("f500");
    expect(shown_items()).not.toContain("docs");
    expect(shown_items().length).toBeLessThan(40);
  });

  it("moves the focus with the keys to rows that were not drawn", async () => {
    await render_wide_root(1000);
    act(() => item("scan").focus());
    await press("End");
    expect(document.activeElement).toBe(item("f999"));
    expect(item("f999").getAttribute("aria-posinset")).toBe("1003");
    await press("ArrowUp");
    expect(document.activeElement).toBe(item("f998"));
    await press("Home");
    expect(document.activeElement).toBe(item("scan"));
  });

  it("scrolls a row's name into view sideways when the keys focus it, not when the pointer does", async () => {
    // A view 800 px wide, scrolled to its start; every name drawn 3,000 px from the content's start.
    let scrollLeft = 0;
    vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockImplementation(function (this: HTMLElement) {
      return this.classList.contains("tree-scroll") ? 800 : 0;
    });
    vi.spyOn(HTMLElement.prototype, "scrollLeft", "get").mockImplementation(() => scrollLeft);
    vi.spyOn(HTMLElement.prototype, "scrollLeft", "set").mockImplementation((value: number) => (scrollLeft = value));
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
      const left = this.classList.contains("tree-name") ? 3000 - scrollLeft : 0;
      return { left, width: 100, right: left + 100, top: 0, bottom: 0, height: 0, x: left, y: 0, toJSON: () => ({}) };
    });
    await render_tree();
    fireEvent.pointerDown(item("scan"));
    act(() => item("scan").focus());
    fireEvent.pointerUp(item("scan"));
    expect(scrollLeft).toBe(0);
    await press("ArrowDown");
    expect(document.activeElement).toBe(item("docs"));
    expect(scrollLeft).toBe(3000 + 100 + 16 - 800);
  });
});

describe("FolderTree keyboard", () => {
  // Each case starts with docs expanded and the focus on the named row; the keys run in order.
  it.each<[string, string, string[], string, string[]?]>([
    ["ArrowDown moves to the next row", "scan", ["ArrowDown"], "docs"],
    ["ArrowUp stops at the first row", "scan", ["ArrowUp"], "scan"],
    ["End and Home jump to the ends", "docs", ["End", "Home", "End"], "song.mp3"],
    ["ArrowRight expands a collapsed folder", "drafts", ["ArrowRight"], "drafts", ["docs", "drafts"]],
    ["ArrowRight enters an expanded folder", "docs", ["ArrowRight"], "drafts"],
    ["ArrowRight on a file does nothing", "memo.txt", ["ArrowRight"], "memo.txt"],
    ["ArrowLeft collapses an expanded folder", "docs", ["ArrowLeft"], "docs", []],
    ["ArrowLeft on a collapsed folder moves to its parent", "drafts", ["ArrowLeft"], "docs"],
    ["ArrowLeft on a file moves to its parent", "memo.txt", ["ArrowLeft", "ArrowLeft"], "docs", []],
    ["ArrowLeft on the collapsed root stays", "scan", ["ArrowLeft", "ArrowLeft"], "scan", []],
    ["Enter toggles a folder", "drafts", ["Enter"], "drafts", ["docs", "drafts"]],
    ["Space toggles a folder", "docs", [" "], "docs", []],
  ])("%s", async (_name, start, keys, current, expandedBelowRoot = ["docs"]) => {
    await render_tree();
    fireEvent.click(item("docs"));
    await act(settle);
    act(() => item(start).focus());
    for (const key of keys) expect(await press(key)).toBe(false);
    expect(document.activeElement).toBe(item(current));
    expect(item(current).getAttribute("aria-selected")).toBe("true");
    expect(item(current).tabIndex).toBe(0);
    const expanded = screen
      .queryAllByRole("treeitem")
      .filter((row) => row.getAttribute("aria-expanded") === "true")
      .map((row) => row.getAttribute("aria-label"));
    expect(expanded.filter((name) => name !== "scan")).toEqual(expandedBelowRoot);
  });

  it("opens a file with Enter, and reaches and operates the show-more line with the tree's own keys", async () => {
    for (let id = 100; id < 301; id += 1) server.backend!.add(make_file(id, `f${id}`, 2));
    await render_tree();
    act(() => item("song.mp3").focus());
    await press("Enter");
    expect(onFileSelect).toHaveBeenCalledWith(expect.objectContaining({ id: 3 }));
    fireEvent.click(item("empty"));
    await act(settle);
    // The folder's line comes after its 200 children, before the root's next entry.
    act(() => item("f299").focus());
    await press("ArrowDown");
    const more = item("Show more in empty");
    expect([document.activeElement, more.tabIndex, more.getAttribute("aria-level")]).toEqual([more, 0, "3"]);
    expect(more.querySelector("button")).toBeNull();
    await press("ArrowDown");
    expect(document.activeElement).toBe(item("song.mp3"));
    await press("ArrowUp");
    await press("ArrowLeft");
    expect(document.activeElement).toBe(item("empty"));
    await press("End");
    await press("ArrowUp");
    await press("Enter");
    await act(settle);
    expect(screen.queryByRole("treeitem", { name: "Show more in empty" })).toBeNull();
    expect(shown_items()).toContain("f300");
  });

});

describe("FolderTree focus", () => {
  it.each([
    ["the focused row", () => item("plan.txt")],
    ["the tree grid itself", () => screen.getByRole("tree")],
  ])("moves the focus from %s to the nearest ancestor shown when a refresh removes the current row", async (_case, holder) => {
    const view = await render_tree({ scanStatus: "scanning" });
    fireEvent.click(item("docs"));
    await act(settle);
    fireEvent.click(item("drafts"));
    await act(settle);
    fireEvent.click(item("plan.txt"));
    act(() => holder().focus());
    // drafts vanished from the scan's pages; the final refresh brings docs without it.
    server.backend!.remove(4);
    view.rerender(<FolderTree {...props({ scanStatus: "completed" })} />);
    await act(settle);
    expect(shown_items()).toEqual(["scan", "docs", "memo.txt", "empty", "song.mp3"]);
    expect(item("docs").getAttribute("aria-selected")).toBe("true");
    expect(document.activeElement).toBe(item("docs"));
  });

  it("keeps the focus at its place in the same folder when its entry leaves the loaded pages", async () => {
    // empty holds 250 files, 200 of them loaded; f150, at place 51, holds the focus. The scan finds the others
    // larger, f150 falls to the end, out of the loaded pages, and the final refresh brings the folder without it.
    for (let file = 100; file < 350; file += 1) server.backend!.add(make_file(file, `f${file}`, 2, { logicalBytes: "9" }));
    server.backend!.bySize = true;
    const view = await render_tree({ scanStatus: "scanning" });
    fireEvent.click(item("empty"));
    await act(settle);
    act(() => item("f150").focus());
    server.backend!.add(make_file(150, "f150", 2, { logicalBytes: "1" }));
    view.rerender(<FolderTree {...props({ scanStatus: "completed" })} />);
    await act(settle);
    expect(screen.queryByRole("treeitem", { name: "f150" })).toBeNull();
    expect(document.activeElement).toBe(item("f151"));
    expect(item("f151").getAttribute("aria-posinset")).toBe("51");
  });

  it("gives the collapsed folder the focus when the current row was inside it", async () => {
    await render_tree();
    fireEvent.click(item("docs"));
    await act(settle);
    act(() => item("memo.txt").focus());
    fireEvent.click(item("docs"));
    await act(settle);
    expect(shown_items()).toEqual(["scan", "docs", "empty", "song.mp3"]);
    expect(document.activeElement).toBe(item("docs"));
  });

  it("collapses everything to the root and focuses it", async () => {
    await render_tree();
    fireEvent.click(item("docs"));
    await act(settle);
    act(() => item("memo.txt").focus());
    fireEvent.click(screen.getByRole("button", { name: "Collapse all folders" }));
    await act(settle);
    expect(shown_items()).toEqual(["scan", "docs", "empty", "song.mp3"]);
    expect(item("scan").getAttribute("aria-selected")).toBe("true");
    expect(document.activeElement).toBe(item("scan"));
  });

  async function press_held(line: string) {
    act(() => item(line).focus());
    server.backend!.hold = true;
    fireEvent.click(face_of(line));
    await act(settle);
    expect(screen.getByRole("tree").contains(document.activeElement)).toBe(true);
    server.backend!.hold = false;
    await act(async () => {
      while (server.backend!.held.length > 0) {
        server.backend!.release();
        await settle();
      }
    });
  }

  it("keeps the focus on the show-more line while it loads, then on the first row shown in its place", async () => {
    for (let id = 100; id < 550; id += 1) server.backend!.add(make_file(id, `f${id}`, 2));
    await render_tree();
    fireEvent.click(item("empty"));
    await act(settle);
    await press_held("Show more in empty");
    expect(document.activeElement).toBe(screen.getByRole("treeitem", { name: "Show more in empty" }));
    await press_held("Show more in empty");
    expect(screen.queryByRole("treeitem", { name: "Show more in empty" })).toBeNull();
    expect(document.activeElement).toBe(item("f500"));
  });

  it("keeps the focus on a retried folder's line, then on its first row", async () => {
    server.backend!.fail = (args) => (args.nodeId === 1 ? "Permission denied (os error 13)" : undefined);
    await render_tree();
    fireEvent.click(item("docs"));
    await act(settle);
    server.backend!.fail = undefined;
    await press_held("Retry loading docs");
    expect(document.activeElement).toBe(item("drafts"));
  });

  it.each([
    ["a failed folder gives it to its first child", 1, "Retry loading docs", "drafts"],
    ["the root's own error gives it to the root's row", 0, "Retry", "scan"],
  ])("after Retry of more than a page, the focus skips the show-more line: %s", async (_case, folderId, retry, focused) => {
    for (let id = 100; id < 310; id += 1) server.backend!.add(make_file(id, `f${id}`, folderId, { logicalBytes: "1" }));
    server.backend!.fail = (args) => (args.nodeId === folderId ? "database is locked" : undefined);
    await render_tree();
    if (folderId !== 0) {
      fireEvent.click(item("docs"));
      await act(settle);
    }
    server.backend!.fail = undefined;
    await press_held(retry);
    expect(screen.getByRole("treeitem", { name: `Show more in ${folderId === 0 ? "scan" : "docs"}` })).toBeTruthy();
    expect(document.activeElement).toBe(item(focused));
  });

  it("widens the name column with the deepest row shown", async () => {
    server.backend!.add(make_node(7, "d4", 4), make_node(8, "d5", 7), make_file(9, "bottom.txt", 8));
    await render_tree();
    const grid = screen.getByRole("tree");
    expect(grid.style.minWidth).toBe("660px");
    for (const name of ["docs", "drafts", "d4", "d5"]) {
      fireEvent.click(item(name));
      await act(settle);
    }
    expect(item("bottom.txt").getAttribute("aria-level")).toBe("6");
    expect(grid.style.minWidth).toBe("692px");
    expect(grid.style.getPropertyValue("--tree-columns")).toBe("minmax(312px, 1.8fr) 110px 140px 85px 45px");
  });
});
