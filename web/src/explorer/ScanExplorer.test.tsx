import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { BrowseResult, NodeInfo, ScanInfo } from "../shared/records";

const backend = await vi.hoisted(async () => {
  const { install_fake_bridge } = await import("../test/fake_bridge");
  const state = { handle: (_name: string, _args: Record<string, unknown>): unknown => undefined };
  const bridge = install_fake_bridge((name, args) => state.handle(name, args as Record<string, unknown>));
  return { state, bridge };
});

import { AppShell } from "../app/AppShell";
import { make_browse, make_node, make_scan } from "../test/test_records";
import { ExplorerHeading } from "./ExplorerHeading";

type Args = Record<string, unknown>;

function calls(name: string): Args[] {
  return backend.bridge.calls.filter((call) => call.name === name).map((call) => call.args as Args);
}

async function tick(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

// A backend that answers at once: the scan, and the children that `browse` gives for each request.
function serve(scan: ScanInfo, browse: (args: Args) => BrowseResult) {
  backend.state.handle = (name, args) => {
    if (name === "list_scans") return [scan];
    if (name === "default_root") return "/home/ada";
    if (name === "get_scan") return scan;
    if (name === "browse") return browse(args);
    return null;
  };
}

async function open_scan(scan: ScanInfo) {
  render(<AppShell />);
  await tick();
  fireEvent.click(screen.getByTitle(scan.source.root));
  await tick();
}

// Disabled, or busy: a busy control keeps the focus (aria-disabled) and ignores clicks.
const unavailable = (button: HTMLElement) =>
  (button as HTMLButtonElement).disabled || button.getAttribute("aria-disabled") === "true";

const folders = (count: number, size = "1000"): NodeInfo[] =>
  Array.from({ length: count }, (_, i) =>
    make_node({ id: i + 1, name: `folder-${i}`, path: `folder-${i}`, kind: "directory", logicalBytes: size, files: 3 }),
  );

beforeEach(() => {
  vi.useFakeTimers();
  backend.bridge.calls.length = 0;
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the open-scan poll", () => {
  it("polls at once, skips while a cycle waits, and stops on the first final status", async () => {
    const running = make_scan({ status: "scanning" });
    const answers: ((value: unknown) => void)[] = [];
    serve(running, () => make_browse(folders(2)));
    const serveRunning = backend.state.handle;
    await open_scan(running);
    expect([calls("get_scan").length, calls("browse").length]).toEqual([1, 1]);
    const first = { scanId: "scan-1", nodeId: 0, search: "", offset: 0, limit: 200, metric: "logical" };
    expect(calls("browse")[0]).toEqual(first);

    backend.state.handle = (name, args) =>
      name === "get_scan" ? new Promise((resolve) => answers.push(resolve)) : serveRunning(name, args);
    await tick(850);
    expect(calls("get_scan").length).toBe(2);
    await tick(850 * 3);
    expect(calls("get_scan").length).toBe(2);

    answers[0](make_scan({ status: "completed" }));
    await tick();
    expect(document.querySelector(".explorer .status-pill")?.textContent).toBe("Scan complete");
    await tick(850 * 5);
    expect(calls("get_scan").length).toBe(2);
  });

  it("reads the folder only after the record, so the cycle that sees the end shows the folder as it ended", async () => {
    const running = make_scan({ status: "scanning" });
    let finished = false;
    serve(running, () => make_browse(finished ? folders(2) : []));
    const serveRunning = backend.state.handle;
    await open_scan(running);
    let answerRecord: (value: unknown) => void = () => {};
    backend.state.handle = (name, args) =>
      name === "get_scan" ? new Promise((resolve) => (answerRecord = resolve)) : serveRunning(name, args);
    await tick(850);
    expect([calls("get_scan").length, calls("browse").length]).toEqual([2, 1]);
    // The scan's last commit lands between the two reads.
    finished = true;
    answerRecord(make_scan({ status: "completed" }));
    await tick();
    expect(document.querySelector(".explorer .status-pill")?.textContent).toBe("Scan complete");
    expect(screen.getAllByText("folder-1").length).toBeGreaterThan(0);
  });

  it("keeps polling after a failure and shows the backend's text", async () => {
    const running = make_scan({ status: "scanning" });
    serve(running, () => {
      throw "Folder not found in this scan.";
    });
    await open_scan(running);
    expect(screen.getByRole("alert").textContent).toBe("Folder not found in this scan.");
    await tick(850);
    expect(calls("browse").length).toBe(2);
  });

  it("drops the answers of a superseded poll", async () => {
    const scan = make_scan();
    const slow: ((value: unknown) => void)[] = [];
    serve(scan, (args) =>
      args.metric === "logical"
        ? (new Promise((resolve) => slow.push(resolve)) as unknown as BrowseResult)
        : make_browse([make_node({ id: 7, name: "fresh.bin", logicalBytes: "10", allocatedBytes: "10" })]),
    );
    await open_scan(scan);
    fireEvent.change(screen.getByRole("combobox", { name: "Size metric" }), { target: { value: "allocated" } });
    await tick();
    slow[0](make_browse([make_node({ id: 8, name: "stale.bin" })]));
    await tick();
    expect(screen.getAllByText("fresh.bin").length).toBeGreaterThan(0);
    expect(screen.queryByText("stale.bin")).toBeNull();
  });
});

// Lets promise callbacks run without ending the surrounding act, so React has not committed in between.
async function microtasks(rounds = 20) {
  for (let round = 0; round < rounds; round += 1) await Promise.resolve();
}

describe("answers that arrive for another scan", () => {
  const photos = make_scan({ status: "scanning", rootName: "Photos" });
  const music = make_scan({ id: "scan-2", status: "scanning", rootName: "Music", source: { ...photos.source, root: "/m" } });

  it("never show the previous scan under the one started from the dialog, nor let its buttons act on it", async () => {
    const heldRecords: ((value: unknown) => void)[] = [];
    let startAnswer: (value: unknown) => void = () => {};
    serve(photos, () => make_browse([make_node({ id: 3, name: "old-photo.jpg" })]));
    const servePhotos = backend.state.handle;
    await open_scan(photos);
    backend.state.handle = (name, args) => {
      if (name === "get_scan" && args.scanId === "scan-1") return new Promise((resolve) => heldRecords.push(resolve));
      if (name === "get_scan") throw "Scan not found.";
      if (name === "start_scan") return new Promise((resolve) => (startAnswer = resolve));
      return servePhotos(name, args);
    };
    await tick(850);
    fireEvent.click(screen.getByRole("button", { name: /New scan/ }));
    fireEvent.click(screen.getByRole("button", { name: "Start scanning" }));
    await tick();

    // The new scan is handed over first; the old poll's answer lands before React has committed the change.
    await act(async () => {
      startAnswer(music);
      await microtasks();
      heldRecords[0](photos);
      await microtasks();
    });
    for (let cycle = 0; cycle < 3; cycle += 1) {
      expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Music");
      expect(screen.queryByText("old-photo.jpg")).toBeNull();
      await tick(850);
    }
    expect(screen.getByRole("alert").textContent).toBe("Scan not found.");
    fireEvent.click(screen.getByRole("button", { name: "Stop scan" }));
    await tick();
    expect(calls("cancel_scan")).toEqual([{ scanId: "scan-2" }]);
  });

  it("show a cancel still in flight only on its own scan", async () => {
    serve(photos, () => make_browse([]));
    const servePhotos = backend.state.handle;
    backend.state.handle = (name, args) => {
      if (name === "list_scans") return [photos, music];
      if (name === "get_scan") return args.scanId === "scan-2" ? music : photos;
      if (name === "cancel_scan") return new Promise(() => {});
      return servePhotos(name, args);
    };
    await open_scan(photos);
    fireEvent.click(screen.getByRole("button", { name: "Stop scan" }));
    expect(unavailable(screen.getByRole("button", { name: "Stopping…" }))).toBe(true);
    fireEvent.click(screen.getByTitle("/m"));
    await tick();
    expect(unavailable(screen.getByRole("button", { name: "Stop scan" }))).toBe(false);

    // Both cancels still in flight: each scan keeps its own, and none goes out twice.
    fireEvent.click(screen.getByRole("button", { name: "Stop scan" }));
    fireEvent.click(screen.getByTitle(photos.source.root));
    await tick();
    expect(unavailable(screen.getByRole("button", { name: "Stopping…" }))).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Stopping…" }));
    expect(calls("cancel_scan")).toEqual([{ scanId: "scan-1" }, { scanId: "scan-2" }]);
  });

  it("send no search of the previous scan with the first browse of the next", async () => {
    serve(photos, () => make_browse([]));
    const servePhotos = backend.state.handle;
    backend.state.handle = (name, args) => (name === "list_scans" ? [photos, music] : servePhotos(name, args));
    await open_scan(photos);
    fireEvent.change(screen.getByRole("searchbox"), { target: { value: "pho" } });
    await tick(180);
    expect(calls("browse").at(-1)).toMatchObject({ scanId: "scan-1", search: "pho" });
    fireEvent.click(screen.getByTitle("/m"));
    await tick();
    expect(calls("browse").filter((args) => args.scanId === "scan-2").map((args) => args.search)).toEqual([""]);
    expect(screen.queryByText("Search results")).toBeNull();
  });
});

describe("search and paging", () => {
  const scan = make_scan();
  // Short pages keep the test quick; the bar works from the offset, the rows shown and the total.
  const page = () => make_browse(folders(3), { totalChildren: 203 });

  it("pages by 200 and keeps the page when the metric changes", async () => {
    serve(scan, page);
    await open_scan(scan);
    expect(screen.getByText("Items 1–3 of 203")).toBeTruthy();
    expect(screen.getByText("Map: items 1–3 of 203")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Previous" })).toHaveProperty("disabled", true);

    fireEvent.click(screen.getByRole("button", { name: "Next 200" }));
    await tick();
    expect(screen.getByText("Items 201–203 of 203")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Next 200" })).toHaveProperty("disabled", true);

    fireEvent.change(screen.getByRole("combobox", { name: "Size metric" }), { target: { value: "allocated" } });
    await tick();
    expect(calls("browse").at(-1)).toMatchObject({ offset: 200, metric: "allocated", nodeId: 0 });
  });

  it("describes the rows shown, not a page still on its way", async () => {
    const held: ((value: unknown) => void)[] = [];
    let hold = false;
    const second = make_browse(folders(3).map((node) => ({ ...node, id: node.id + 200, name: `late-${node.id}` })), {
      totalChildren: 203,
    });
    serve(scan, (args) => {
      if (hold) return new Promise((resolve) => held.push(resolve)) as unknown as BrowseResult;
      return args.offset === 200 ? second : page();
    });
    await open_scan(scan);
    hold = true;
    screen.getByRole("button", { name: "Next 200" }).focus();
    fireEvent.click(screen.getByRole("button", { name: "Next 200" }));
    await tick();
    expect(calls("browse").at(-1)).toMatchObject({ offset: 200 });
    expect(screen.getAllByText("folder-0").length).toBeGreaterThan(0);
    expect(screen.getByText("Items 1–3 of 203")).toBeTruthy();
    expect(screen.getByText("Map: items 1–3 of 203")).toBeTruthy();
    // The disabled buttons cannot hold the focus; the bar does, and hands it on when the page is shown.
    expect(document.activeElement).toBe(document.querySelector(".paging-bar"));
    await act(async () => held.shift()!(second));
    expect(screen.getByText("Items 201–203 of 203")).toBeTruthy();
    expect(screen.getByText("Map: items 201–203 of 203")).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Previous" }));

    // A typed search goes back to the first page at once; until it comes, the bar still tells the rows shown.
    fireEvent.change(screen.getByRole("searchbox"), { target: { value: "late" } });
    await tick();
    expect(calls("browse").at(-1)).toMatchObject({ offset: 0 });
    expect(screen.getAllByText("late-1").length).toBeGreaterThan(0);
    expect(screen.getByText("Items 201–203 of 203")).toBeTruthy();
  });

  it("resets the page at once and sends the search, untrimmed, 180 ms after typing stops", async () => {
    serve(scan, page);
    await open_scan(scan);
    fireEvent.click(screen.getByRole("button", { name: "Next 200" }));
    await tick();

    const box = screen.getByRole("searchbox", { name: "Search names across this scan" });
    fireEvent.change(box, { target: { value: "pho" } });
    await tick();
    expect(calls("browse").at(-1)).toMatchObject({ offset: 0, search: "" });
    fireEvent.change(box, { target: { value: "pho " } });
    await tick(179);
    expect(calls("browse").some((args) => args.search !== "")).toBe(false);
    await tick(1);
    expect(calls("browse").at(-1)).toMatchObject({ offset: 0, search: "pho " });
    expect(screen.getByText("Search results")).toBeTruthy();
    expect(screen.getByText("Of this scan")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Clear search" }));
    await tick(180);
    expect(calls("browse").at(-1)).toMatchObject({ search: "" });
    expect(screen.getByText("Inside this folder")).toBeTruthy();
  });
});

describe("empty states", () => {
  it.each([
    ["a finished empty folder", make_scan(), "", "No items in this folder"],
    ["a running scan", make_scan({ status: "scanning" }), "", "Discovering files and folders…"],
    ["a search without matches", make_scan(), "zz", "No items match your search"],
  ])("%s", async (_case, scan, search, text) => {
    serve(scan, () => make_browse([]));
    await open_scan(scan);
    if (search !== "") {
      fireEvent.change(screen.getByRole("searchbox"), { target: { value: search } });
      await tick(180);
    }
    expect(screen.getByText(text)).toBeTruthy();
  });

  it("reads the folder while the first cycle waits", async () => {
    const scan = make_scan();
    serve(scan, () => new Promise(() => {}) as unknown as BrowseResult);
    await open_scan(scan);
    expect(screen.getByText("Reading this folder…")).toBeTruthy();
  });

  it("maps nothing when no allocated size is known, and says how much is", async () => {
    const scan = make_scan({ allocatedBytes: null });
    const children = [
      make_node({ id: 1, name: "a.bin", allocatedBytes: null }),
      make_node({ id: 2, name: "b.bin", allocatedBytes: null }),
    ];
    serve(scan, () => {
      const result = make_browse(children);
      result.node.allocatedBytes = null;
      return result;
    });
    await open_scan(scan);
    fireEvent.change(screen.getByRole("combobox", { name: "Size metric" }), { target: { value: "allocated" } });
    await tick();
    const map = screen.getByRole("group", { name: "Storage treemap" });
    expect(within(map).queryAllByRole("button")).toHaveLength(0);
    expect(within(map).getByText("Allocated size is unavailable or zero for these items.")).toBeTruthy();
    expect(screen.getByText("0 B known · 2 items unavailable")).toBeTruthy();
    expect(screen.getAllByText("—").length).toBeGreaterThanOrEqual(2);
  });
});

describe("moving through the scan", () => {
  it("opens a folder from its tile, then a file selects it, and the breadcrumb leads back", async () => {
    const scan = make_scan();
    const music = make_node({ id: 5, name: "Music", path: "Music", kind: "directory", logicalBytes: "3000", files: 4 });
    const song = make_node({ id: 9, parentId: 5, name: "song.flac", path: "Music/song.flac", logicalBytes: "3000" });
    serve(scan, (args) =>
      args.nodeId === 5
        ? make_browse([song], { node: music, ancestors: [make_browse([]).node] })
        : make_browse([music]),
    );
    await open_scan(scan);
    fireEvent.click(screen.getByRole("button", { name: "Open folder Music, 2.9 KB" }));
    await tick();
    expect(calls("browse").at(-1)).toMatchObject({ nodeId: 5 });
    const trail = screen.getByRole("navigation", { name: "Folder breadcrumbs" });
    expect(within(trail).getByText("Music")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Select file song.flac, 2.9 KB" }));
    expect(screen.getByText("Music/song.flac", { selector: "span[title]" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Close file details" }));
    expect(screen.queryByRole("button", { name: "Copy path" })).toBeNull();

    fireEvent.click(within(trail).getByRole("button", { name: "Scan root" }));
    await tick();
    expect(calls("browse").at(-1)).toMatchObject({ nodeId: 0 });
  });
});

describe("a search of blanks in the tree view", () => {
  it("lists the folder's own children as results, and a folder opened from them keeps the tree view", async () => {
    const scan = make_scan();
    const music = make_node({ id: 5, name: "Music", path: "Music", kind: "directory", logicalBytes: "3000", files: 4 });
    // As the backend does, a search of blanks browses the folder.
    serve(scan, (args) => (args.nodeId === 5 ? make_browse([], { node: music }) : make_browse([music])));
    await open_scan(scan);
    fireEvent.click(screen.getByRole("button", { name: "Tree view" }));
    fireEvent.change(screen.getByRole("searchbox", { name: "Search names across this scan" }), {
      target: { value: "  " },
    });
    await tick(180);
    expect(screen.getByText("Search results")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Open Music" }));
    await tick();
    expect(calls("browse").at(-1)).toMatchObject({ nodeId: 5, search: "" });
    expect(screen.getByRole("button", { name: "Tree view" }).getAttribute("aria-pressed")).toBe("true");
  });
});

describe("the breadcrumb of a deep folder", () => {
  // A chain of folders d1 … d40 below the root; the open folder is d40.
  const chain = Array.from({ length: 40 }, (_, i) =>
    make_node({ id: i + 1, parentId: i, name: `d${i + 1}`, path: `d${i + 1}`, kind: "directory" }),
  );
  const root = make_browse([]).node;
  const deepest = chain[39];

  // The backend names the root and the nearest ancestors of a deep folder, or (an older answer) every one of them.
  it.each([
    ["the root and the nearest ancestors", [root, ...chain.slice(31, 39)]],
    ["every ancestor", [root, ...chain.slice(0, 39)]],
  ])("shows the root, an ellipsis and the nearest ancestors when the answer holds %s", async (_case, ancestors) => {
    const scan = make_scan();
    serve(scan, (args) => {
      if (args.nodeId === deepest.id) return make_browse([], { node: deepest, ancestors });
      return args.nodeId === 0 ? make_browse([deepest]) : make_browse([], { node: chain[Number(args.nodeId) - 1] });
    });
    await open_scan(scan);
    fireEvent.click(screen.getByRole("button", { name: "Open folder d40, 100 B" }));
    await tick();
    const trail = within(screen.getByRole("navigation", { name: "Folder breadcrumbs" }));
    const nearest = Array.from({ length: 8 }, (_, i) => `d${32 + i}`);
    expect(trail.getAllByRole("button").map((button) => button.textContent)).toEqual(["Scan root", "Photos", "…", ...nearest]);
    expect(trail.getByText("…")).toBeTruthy();
    expect(trail.getByText("d40")).toBeTruthy();

    fireEvent.click(trail.getByRole("button", { name: "d35" }));
    await tick();
    expect(calls("browse").at(-1)).toMatchObject({ nodeId: 35 });
  });

  // The "…" is a button the keyboard reaches. Each press shows the stretch above the nearest ancestors shown (the
  // backend names 8 ancestors and the folder itself) and gives the focus to the highest folder shown; the order
  // stays root first, and the last stretch reaches the root, where the "…" goes.
  it("shows the folders it leaves out, a stretch per press, and gives the focus to the highest one shown", async () => {
    const scan = make_scan();
    const answer_for = (id: number) => {
      const node = id === 0 ? root : chain[id - 1];
      const above = chain.slice(0, Math.max(0, id - 1));
      const ancestors = id === 0 ? [] : [root, ...above.slice(-8)];
      return make_browse(id === 0 ? [deepest] : [], { node, ancestors });
    };
    let failures = 1;
    serve(scan, (args) => {
      if (args.nodeId === 31 && failures-- > 0) throw "database is locked";
      return answer_for(Number(args.nodeId));
    });
    await open_scan(scan);
    fireEvent.click(screen.getByRole("button", { name: "Open folder d40, 100 B" }));
    await tick();
    const trail = within(screen.getByRole("navigation", { name: "Folder breadcrumbs" }));
    const names = () => trail.getAllByRole("button").map((button) => button.getAttribute("aria-label") ?? button.textContent);
    const gap = "Show the folders in between";
    const d = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => `d${from + i}`);
    expect(names()).toEqual(["Scan root", "Photos", gap, ...d(32, 39)]);

    const press_gap = async () => {
      const button = trail.getByRole("button", { name: gap });
      expect(button.tabIndex).toBe(0);
      act(() => button.focus());
      fireEvent.click(button);
      await tick();
    };
    // A failed read says so, and the "…" stays to be pressed again.
    await press_gap();
    expect(trail.getByRole("alert").textContent).toBe("database is locked");
    expect(names()).toEqual(["Scan root", "Photos", gap, ...d(32, 39)]);
    await press_gap();
    expect(calls("browse").at(-1)).toMatchObject({ nodeId: 31, limit: 1 });
    expect(trail.queryByRole("alert")).toBeNull();
    expect(names()).toEqual(["Scan root", "Photos", gap, ...d(23, 39)]);
    expect(document.activeElement?.textContent).toBe("d23");
    await press_gap();
    await press_gap();
    await press_gap();
    expect(names()).toEqual(["Scan root", "Photos", ...d(1, 39)]);
    expect(document.activeElement?.textContent).toBe("d1");
    expect(trail.getByText("d40")).toBeTruthy();
  });
});

describe("an entry still being measured", () => {
  it.each([
    ["running", "scanning", "Still scanning"],
    ["ended", "cancelled", "Incomplete measurement"],
  ] as const)("names its row's dot as its tooltip reads, while the scan is %s", async (_case, status, text) => {
    const scan = make_scan({ status });
    const partial = make_node({ id: 4, name: "Videos", path: "Videos", kind: "directory", complete: false });
    serve(scan, () => make_browse([partial]));
    await open_scan(scan);
    fireEvent.click(screen.getByRole("button", { name: "List view" }));
    const dot = screen.getByRole("img", { name: text });
    expect(dot.getAttribute("title")).toBe(text);
    expect(screen.getByRole("button", { name: `Videos ${text}` })).toBeTruthy();
  });
});

describe("the focus after a folder opens", () => {
  const scan = make_scan();
  const root = make_browse([]).node;
  const music = make_node({ id: 5, name: "Music", path: "Music", kind: "directory", logicalBytes: "3000", files: 2 });
  const empty = make_node({ id: 6, name: "Empty", path: "Empty", kind: "directory", logicalBytes: "0", files: 0 });
  const deeper = make_node({ id: 12, parentId: 5, name: "Deeper", path: "Music/Deeper", kind: "directory" });
  const songs = [
    make_node({ id: 9, parentId: 5, name: "song.flac", path: "Music/song.flac", logicalBytes: "2000" }),
    make_node({ id: 10, parentId: 5, name: "live.flac", path: "Music/live.flac", logicalBytes: "1000" }),
    deeper,
  ];
  const in_music = () => make_browse(songs, { node: music, ancestors: [root] });
  const name_button = (name: string) => screen.getAllByText(name, { selector: ".item-name" })[0].closest("button")!;
  const trail = () => within(screen.getByRole("navigation", { name: "Folder breadcrumbs" }));
  const tile = (label: string) => screen.getByRole("button", { name: label });

  // Each way of opening Music, pressed with the focus on it as the keyboard does; the answer is held back a while.
  it.each([
    ["the list's name button", [], () => name_button("Music"), () => name_button("song.flac")],
    ["the list's open button", [], () => screen.getByRole("button", { name: "Open Music" }), () => name_button("song.flac")],
    ["a tile", [], () => tile("Open folder Music, 2.9 KB"), () => tile("Select file song.flac, 2 KB")],
    ["a breadcrumb ancestor", ["Open folder Music, 2.9 KB", "Open folder Deeper, 100 B"],
      () => trail().getByRole("button", { name: "Music" }), () => tile("Select file song.flac, 2 KB")],
  ])("from %s it waits in the panel, then goes to the folder's first item", async (_case, path, control, first) => {
    let held: ((value: unknown) => void) | null = null;
    let hold = false;
    serve(scan, (args) => {
      if (hold) return new Promise((resolve) => (held = resolve)) as unknown as BrowseResult;
      if (args.nodeId === 12) return make_browse([], { node: deeper, ancestors: [root, music] });
      return args.nodeId === 5 ? in_music() : make_browse([music, empty]);
    });
    await open_scan(scan);
    for (const label of path) {
      fireEvent.click(tile(label));
      await tick();
    }
    hold = true;
    control().focus();
    fireEvent.click(control());
    await tick();
    expect(document.activeElement).toBe(document.querySelector(".storage-panel"));
    hold = false;
    await act(async () => held!(in_music()));
    expect(document.activeElement).toBe(first());
  });

  it("gives an empty folder's focus to its name in the breadcrumb", async () => {
    serve(scan, (args) =>
      args.nodeId === 6 ? make_browse([], { node: empty, ancestors: [root] }) : make_browse([music, empty]),
    );
    await open_scan(scan);
    name_button("Empty").focus();
    fireEvent.click(name_button("Empty"));
    await tick();
    expect(document.activeElement).toBe(trail().getByText("Empty"));
  });
});

describe("the heading's actions in the desktop shell", () => {
  const running = make_scan({ status: "scanning" });
  it.each([
    ["a running scan", running, {}, ["Stop scan", "Export JSON"], []],
    ["a cancel in flight", running, { stopping: true }, ["Stopping…", "Export JSON"], ["Stopping…"]],
    ["an export in flight", make_scan(), { exporting: true }, ["Export JSON"], ["Export JSON"]],
    ["no record yet", null, {}, ["Export JSON"], ["Export JSON"]],
  ])("%s", (_case, record, flags: { stopping?: boolean; exporting?: boolean }, shown, disabled) => {
    render(
      <ExplorerHeading
        record={record}
        running={record?.status === "scanning"}
        stopping={flags.stopping ?? false}
        exporting={flags.exporting ?? false}
        onStop={() => {}}
        onExport={() => {}}
      />,
    );
    const buttons = screen.getAllByRole("button") as HTMLButtonElement[];
    expect(buttons.map((button) => button.textContent)).toEqual(shown);
    expect(buttons.filter(unavailable).map((button) => button.textContent)).toEqual(disabled);
  });
});

describe("the focus after the heading's and the search's own actions", () => {
  const running = make_scan({ status: "scanning" });

  it("stays on Stop scan while the cancel is in flight, then goes to Export JSON when the scan ends", async () => {
    let finish: (value: unknown) => void = () => {};
    serve(running, () => make_browse(folders(2)));
    const serveRunning = backend.state.handle;
    backend.state.handle = (name, args) =>
      name === "cancel_scan" ? new Promise((resolve) => (finish = resolve)) : serveRunning(name, args);
    await open_scan(running);
    const stop = screen.getByRole("button", { name: "Stop scan" });
    stop.focus();
    fireEvent.click(stop);
    await tick();
    expect(document.activeElement?.textContent).toBe("Stopping…");

    finish(null);
    backend.state.handle = (name, args) =>
      name === "get_scan" ? make_scan({ status: "cancelled" }) : serveRunning(name, args);
    await tick(850);
    expect(screen.queryByRole("button", { name: "Stop scan" })).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Export JSON" }));
  });

  it("stays on Export JSON while the export is busy", async () => {
    serve(make_scan(), () => make_browse(folders(2)));
    const serveScan = backend.state.handle;
    backend.state.handle = (name, args) =>
      name === "plugin:dialog|save" ? new Promise(() => {}) : serveScan(name, args);
    await open_scan(make_scan());
    const exporting = screen.getByRole("button", { name: "Export JSON" });
    exporting.focus();
    fireEvent.click(exporting);
    await tick();
    // Busy, not disabled: the engine moves the focus off a control that becomes disabled (jsdom does not).
    expect([unavailable(exporting), (exporting as HTMLButtonElement).disabled]).toEqual([true, false]);
    expect(document.activeElement).toBe(exporting);
    fireEvent.click(exporting);
    expect(calls("plugin:dialog|save").length).toBe(1);
  });

  it("goes back to the search box when the search is cleared", async () => {
    serve(make_scan(), () => make_browse(folders(2)));
    await open_scan(make_scan());
    fireEvent.change(screen.getByRole("searchbox", { name: "Search names across this scan" }), {
      target: { value: "pho" },
    });
    const clear = screen.getByRole("button", { name: "Clear search" });
    clear.focus();
    fireEvent.click(clear);
    await tick();
    expect(screen.queryByRole("button", { name: "Clear search" })).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole("searchbox", { name: "Search names across this scan" }));
  });
});
