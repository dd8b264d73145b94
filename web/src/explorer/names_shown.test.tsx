import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { BrowseResult } from "../shared/records";

const backend = await vi.hoisted(async () => {
  const { install_fake_bridge } = await import("../test/fake_bridge");
  const state = { handle: (_name: string, _args: Record<string, unknown>): unknown => undefined };
  const bridge = install_fake_bridge((name, args) => state.handle(name, args as Record<string, unknown>));
  return { state, bridge };
});

import { AppShell } from "../app/AppShell";
import { make_browse, make_node, make_scan } from "../test/test_records";

// A scan of names that read as others when their overrides are obeyed:
//   Photos ─ invoice‮gpj.exe
//          └ rtl‮dir ─ f‮abc
const RLO = "\u202E";
const scan = make_scan({ rootName: `Pho${RLO}sot`, source: { ...make_scan().source, root: `/home/ada/Pho${RLO}sot` } });
const root = make_browse([]).node;
const invoice = make_node({ id: 6, name: `invoice${RLO}gpj.exe`, path: `invoice${RLO}gpj.exe`, logicalBytes: "2048" });
const folder = make_node({ id: 5, name: `rtl${RLO}dir`, path: `rtl${RLO}dir`, kind: "directory" });
const inner = make_node({ id: 9, parentId: 5, name: `f${RLO}abc`, path: `rtl${RLO}dir/f${RLO}abc` });

function browse(args: Record<string, unknown>): BrowseResult {
  if (args.scanId !== scan.id) throw "Scan not found.";
  if (args.search !== "") return make_browse([inner]);
  if (args.nodeId === folder.id) return make_browse([inner], { node: folder, ancestors: [root] });
  return make_browse([invoice, folder]);
}

const CONTROLS = /[\u202A-\u202E\u2066-\u2069\u200E\u200F\u061C]/;

// Every piece of text and every tooltip drawn in the page, where none may hold a direction control.
function drawn_controls(): string[] {
  const found: string[] = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let text = walker.nextNode(); text !== null; text = walker.nextNode()) {
    if (CONTROLS.test(text.textContent ?? "")) found.push(`text in .${text.parentElement?.className}`);
  }
  for (const element of document.querySelectorAll("[title]")) {
    if (CONTROLS.test(element.getAttribute("title") ?? "")) found.push(`title of .${element.className}`);
  }
  return found;
}

async function tick(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

const written: string[] = [];

beforeEach(() => {
  vi.useFakeTimers();
  backend.bridge.calls.length = 0;
  backend.state.handle = (name, args) => {
    if (name === "list_scans") return [scan];
    if (name === "get_scan") return scan;
    if (name === "browse") return browse(args);
    return null;
  };
  written.length = 0;
  Object.defineProperty(navigator, "clipboard", {
    configurable: true,
    value: { writeText: async (text: string) => void written.push(text) },
  });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("names holding direction controls", () => {
  it("show their controls as marks in every view and tooltip, and copy and send the exact name", async () => {
    render(<AppShell />);
    await tick();

    // The sidebar, then the explorer's heading.
    expect(document.querySelector(".recent-name")?.textContent).toBe("Pho⟨RLO⟩sot");
    fireEvent.click(screen.getByTitle("/home/ada/Pho⟨RLO⟩sot"));
    await tick();
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Pho⟨RLO⟩sot");

    // The map: the tile's name, its tooltip and its accessible name.
    const tile = screen.getByRole("button", { name: "Select file invoice right-to-left override gpj.exe, 2 KB" });
    expect(tile.querySelector(".tile-name-text")?.textContent).toBe("invoice⟨RLO⟩gpj.exe");
    expect(tile.title).toBe("invoice⟨RLO⟩gpj.exe · 2 KB");
    expect(within(tile).getByRole("img", { name: "right-to-left override" }).textContent).toBe("⟨RLO⟩");
    expect(drawn_controls()).toEqual([]);

    // The list.
    fireEvent.click(screen.getByRole("button", { name: "List view" }));
    const names = () => [...document.querySelectorAll(".item-name")].map((name) => name.textContent);
    const row_named = (name: string) =>
      [...document.querySelectorAll(".item-name")].find((item) => item.textContent === name)!.closest("button")!;
    expect(names()).toEqual(["invoice⟨RLO⟩gpj.exe", "rtl⟨RLO⟩dir"]);
    expect(screen.getByRole("button", { name: "Open rtl right-to-left override dir" })).toBeTruthy();

    // A folder opened: the breadcrumb, then a file selected in it and its path copied.
    fireEvent.click(screen.getByRole("button", { name: "Open rtl right-to-left override dir" }));
    await tick();
    const current = document.querySelector(".breadcrumb-current") as HTMLElement;
    expect([current.textContent, current.title]).toEqual(["rtl⟨RLO⟩dir", "rtl⟨RLO⟩dir"]);
    fireEvent.click(row_named("f⟨RLO⟩abc"));
    const bar = document.querySelector(".selected-file-copy") as HTMLElement;
    expect(bar.textContent).toBe("f⟨RLO⟩abcrtl⟨RLO⟩dir/f⟨RLO⟩abc");
    expect(drawn_controls()).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Copy path" }));
    await tick();
    expect(written).toEqual([`rtl${RLO}dir/f${RLO}abc`]);

    // A search: each result's path, and the typed text sent as typed.
    fireEvent.change(screen.getByRole("searchbox"), { target: { value: `f${RLO}a` } });
    await tick(180);
    expect(document.querySelector(".item-path")?.textContent).toBe("rtl⟨RLO⟩dir/f⟨RLO⟩abc");
    expect(backend.bridge.calls.at(-1)?.args).toMatchObject({ search: `f${RLO}a` });
    fireEvent.click(screen.getByRole("button", { name: "Clear search" }));
    await tick(180);

    // The tree: names, tooltips and accessible names of its rows.
    fireEvent.click(screen.getByRole("button", { name: "Tree view" }));
    await tick();
    const row = screen.getByRole("treeitem", { name: "rtl right-to-left override dir" });
    expect(row.querySelector(".tree-name")?.textContent).toBe("rtl⟨RLO⟩dir");
    expect(row.title).toBe("rtl⟨RLO⟩dir");
    fireEvent.click(row);
    await tick();
    const file = screen.getByRole("treeitem", { name: "f right-to-left override abc" });
    expect(file.title).toBe("rtl⟨RLO⟩dir/f⟨RLO⟩abc");
    expect(drawn_controls()).toEqual([]);
  });
});
