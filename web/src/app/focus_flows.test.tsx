import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { BrowseResult, ScanInfo } from "../shared/records";

const backend = await vi.hoisted(async () => {
  const { install_fake_bridge } = await import("../test/fake_bridge");
  const state = { handle: (_name: string, _args: Record<string, unknown>): unknown => undefined };
  const bridge = install_fake_bridge((name, args) => state.handle(name, args as Record<string, unknown>));
  return { state, bridge };
});

import { make_browse, make_node, make_scan } from "../test/test_records";
import { AppShell } from "./AppShell";

// Each flow is driven as the keyboard drives it: the control has the focus when it acts. After it, the focus is
// never on the page body, and it is where the person can go on from.

async function tick(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

function press(control: HTMLElement) {
  act(() => control.focus());
  fireEvent.click(control);
}

interface Backend {
  scans?: ScanInfo[];
  record?: () => ScanInfo;
  browse?: (args: Record<string, unknown>) => BrowseResult;
  other?: (name: string) => unknown;
}

function serve({ scans = [], record = () => scans[0], browse = () => make_browse([]), other }: Backend) {
  // Each answer a fresh copy, as the bridge's parsed JSON is: the tests change their lists in place.
  backend.state.handle = (name, args) => {
    if (name === "list_scans") return structuredClone(scans);
    if (name === "default_root") return "/home/ada";
    if (name === "get_scan") return record();
    if (name === "browse") return browse(args);
    return other?.(name) ?? null;
  };
}

async function open_scan(scan: ScanInfo) {
  render(<AppShell />);
  await tick();
  fireEvent.click(screen.getByTitle(scan.source.root));
  await tick();
}

const title = () => screen.getByRole("heading", { level: 1 });
const button = (name: string) => screen.getByRole("button", { name });
// The map's legend names its entries as the list below it names its rows.
const legend_entry = (name: string) =>
  screen.getAllByRole("button", { name }).find((entry) => entry.closest("table") === null)!;

beforeEach(() => {
  vi.useFakeTimers();
  backend.bridge.calls.length = 0;
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the focus after the control that held it goes", () => {
  it.each([
    ["Explore your space", () => button("Explore your space")],
    ["a source card", () => screen.getByText("Local drives & folders").closest("button")!],
  ])("lands on the explorer's title after a scan is started from %s", async (_case, opener) => {
    const started = make_scan({ status: "scanning", rootName: "ada" });
    serve({ record: () => started, other: (name) => (name === "start_scan" ? started : null) });
    render(<AppShell />);
    await tick();
    press(opener());
    await tick();
    press(within(screen.getByRole("dialog")).getByRole("button", { name: "Start scanning" }));
    await tick();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(title());
    expect(title().textContent).toBe("ada");
  });

  it("lands on the view's title after Dismiss error and Dismiss notification", async () => {
    const running = make_scan({ status: "scanning" });
    let failing = true;
    serve({
      scans: [running],
      browse: () => {
        if (failing) throw "Folder not found in this scan.";
        return make_browse([]);
      },
    });
    await open_scan(running);
    failing = false;
    press(button("Dismiss error"));
    await tick();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(document.activeElement).toBe(title());

    press(button("Stop scan"));
    await tick();
    press(button("Dismiss notification"));
    await tick();
    expect(screen.queryByRole("status", { name: "" })).toBeNull();
    expect(document.activeElement).toBe(title());
  });

  it.each([
    ["its row in the list", "List view", () => button("song.flac")],
    ["its tile in the map", "Map view", () => button("Select file song.flac, 2 KB")],
  ])("goes back to the file's item after Close file details, from %s", async (_case, view, item) => {
    const song = make_node({ id: 9, name: "song.flac", path: "song.flac", logicalBytes: "2000" });
    const scan = make_scan();
    serve({ scans: [scan], browse: () => make_browse([song]) });
    await open_scan(scan);
    fireEvent.click(button(view));
    press(item());
    press(button("Close file details"));
    await tick();
    expect(screen.queryByRole("button", { name: "Copy path" })).toBeNull();
    expect(document.activeElement).toBe(item());
  });

  it("goes back to the item the file was selected from last, when it was selected again from another", async () => {
    const song = make_node({ id: 9, name: "song.flac", path: "song.flac", logicalBytes: "2000" });
    const scan = make_scan();
    serve({ scans: [scan], browse: () => make_browse([song]) });
    await open_scan(scan);
    fireEvent.click(button("Map view"));
    const tile = () => button("Select file song.flac, 2 KB");
    press(within(screen.getByRole("table")).getByRole("button", { name: "song.flac" }));
    press(tile());
    press(button("Close file details"));
    await tick();
    expect(document.activeElement).toBe(tile());
  });

  it.each([
    ["a row of the list", "List view", (name: string) => button(name)],
    ["a tile of the map", "Map view", (name: string) => button(`Open folder ${name}, 1,000 B`)],
    ["an entry of the legend", "Map view", (name: string) => legend_entry(name)],
  ])("goes to the first item of the page when a poll takes the focused one off: %s", async (_case, view, item) => {
    const folder = (id: number, name: string) =>
      make_node({ id, name, path: name, kind: "directory", logicalBytes: "1000" });
    const running = make_scan({ status: "scanning" });
    let children = [folder(1, "alpha"), folder(2, "beta")];
    serve({ scans: [running], browse: () => make_browse(children) });
    await open_scan(running);
    fireEvent.click(button(view));
    act(() => item("beta").focus());
    children = [folder(1, "alpha"), folder(3, "gamma")];
    await tick(850);
    expect(screen.queryByText("beta")).toBeNull();
    expect(document.activeElement).toBe(item("alpha"));
  });
});

describe("the focus of a recent scan that drops out of its list", () => {
  const scan = (name: string, status: ScanInfo["status"] = "completed") =>
    make_scan({ id: name, rootName: name, status, source: { ...make_scan().source, root: `/data/${name}` } });
  const home_row = (name: string) => screen.queryByRole("button", { name: new RegExp(`^${name}\\s*/data/`) });
  const sidebar_item = (name: string) => screen.queryByTitle(`/data/${name}`);

  it.each([
    ["the home page's rows", home_row, ["delta", "alpha", "beta", "gamma"], "delta"],
    ["the sidebar's items", sidebar_item, ["alpha", "beta"], "alpha"],
  ])("goes to the first one still shown: %s", async (_case, item, next, first) => {
    const scans = [scan("alpha", "scanning"), scan("beta"), scan("gamma")];
    serve({ scans });
    render(<AppShell />);
    await tick();
    act(() => item("gamma")!.focus());
    scans.splice(0, scans.length, ...next.map((name) => scan(name, name === "alpha" ? "scanning" : "completed")));
    await tick(1500);
    expect(item("gamma")).toBeNull();
    expect(document.activeElement).toBe(item(first));
  });
});

describe("the focus of a person who moved on", () => {
  const folder = (id: number, name: string) =>
    make_node({ id, name, path: name, kind: "directory", logicalBytes: "1000" });

  it("stays on the body when a poll drops the row the person left", async () => {
    const running = make_scan({ status: "scanning" });
    let children = [folder(1, "alpha"), folder(2, "beta")];
    serve({ scans: [running], browse: () => make_browse(children) });
    await open_scan(running);
    fireEvent.click(button("List view"));
    act(() => button("beta").focus());
    // A click on plain text: the row gives the focus up to the body.
    act(() => button("beta").blur());
    await tick();
    children = [folder(1, "alpha"), folder(3, "gamma")];
    await tick(850);
    expect(screen.queryByText("beta")).toBeNull();
    expect(document.activeElement).toBe(document.body);
  });

  it("stays on the body when the person leaves a hand-off that waits for a page", async () => {
    const scan = make_scan();
    const held: ((value: unknown) => void)[] = [];
    const second = make_browse([folder(201, "late")], { totalChildren: 201 });
    let hold = false;
    serve({
      scans: [scan],
      browse: (args) => {
        if (hold) return new Promise((resolve) => held.push(resolve)) as unknown as BrowseResult;
        return args.offset === 200 ? second : make_browse([folder(1, "alpha")], { totalChildren: 201 });
      },
    });
    await open_scan(scan);
    hold = true;
    press(button("Next 200"));
    await tick();
    const bar = document.querySelector<HTMLElement>(".paging-bar")!;
    expect(document.activeElement).toBe(bar);
    act(() => bar.blur());
    await tick();
    await act(async () => held.shift()!(second));
    expect(screen.getAllByText("late").length).toBeGreaterThan(0);
    expect(document.activeElement).toBe(document.body);
  });
});
