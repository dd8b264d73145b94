import { describe, expect, it } from "vitest";
import { app_reducer, initial_app_state, type AppState } from "./app_state";
import { make_browse, make_node, make_scan } from "../test/test_records";

const music = make_node({ id: 5, name: "Music", path: "Music", kind: "directory" });
const song = make_node({ id: 9, parentId: 5, name: "song.flac", path: "Music/song.flac" });

// An explorer deep in a scan: page 2 of a search inside Music, a file selected, the allocated metric, the tree view.
function busy_state(overrides: Partial<AppState> = {}): AppState {
  return {
    ...initial_app_state(true),
    scanList: [make_scan()],
    openScanId: "scan-1",
    openRecord: make_scan(),
    browseResult: make_browse([song]),
    folderId: 5,
    metric: "allocated",
    searchText: "song",
    appliedSearch: "song",
    pageOffset: 200,
    reloadCounter: 3,
    hoveredId: 9,
    selectedFile: song,
    viewMode: "tree",
    errorText: "database is locked",
    ...overrides,
  };
}

// What busy_state asks the backend for.
const BUSY_KEY = { scanId: "scan-1", folderId: 5, search: "song", offset: 200, metric: "allocated" } as const;

describe("app_reducer", () => {
  it("open_scan starts afresh in the new scan but keeps the metric and the view", () => {
    const other = make_scan({ id: "scan-2", rootName: "Music" });
    const next = app_reducer(busy_state(), { type: "open_scan", scan: other });
    expect(next).toMatchObject({ openScanId: "scan-2", openRecord: other, reloadCounter: 4 });
    expect(next).toMatchObject({ folderId: 0, pageOffset: 0, searchText: "", browseResult: null, selectedFile: null });
    expect(next).toMatchObject({ errorText: "", metric: "allocated", viewMode: "tree" });
    // Node ids repeat across scans, and the old search must not reach the new scan's first browse.
    expect(next).toMatchObject({ appliedSearch: "", hoveredId: null });
  });

  it("go_home closes the scan and clears the search and the error", () => {
    const next = app_reducer(busy_state(), { type: "go_home" });
    expect(next).toMatchObject({ openScanId: null, openRecord: null, browseResult: null });
    expect(next).toMatchObject({ searchText: "", appliedSearch: "", errorText: "", hoveredId: null, selectedFile: null });
  });

  it.each([
    ["go_home", { type: "go_home" }],
    ["open_scan", { type: "open_scan", scan: make_scan({ id: "scan-2" }) }],
  ] as const)("%s closes the issues dialog, which belongs to the scan it leaves", (_case, action) => {
    expect(app_reducer(busy_state({ issuesOpen: true }), action).issuesOpen).toBe(false);
  });

  it("a started scan goes first in the list, opens, and closes the dialog", () => {
    const started = make_scan({ id: "new", status: "scanning" });
    const next = app_reducer(busy_state({ newScanKind: "ssh" }), { type: "scan_started", scan: started });
    expect(next.scanList.map((scan) => scan.id)).toEqual(["new", "scan-1"]);
    expect(next).toMatchObject({ openScanId: "new", newScanKind: null, folderId: 0 });
  });

  it("a started scan that a list answer already brought is listed once, as started", () => {
    const started = make_scan({ id: "new", status: "scanning" });
    const listed = { ...started, entries: 0 };
    const state = { ...initial_app_state(false), scanList: [listed, make_scan()] };
    const next = app_reducer(state, { type: "scan_started", scan: started });
    expect(next.scanList).toEqual([started, make_scan()]);
    expect(next.scanList[0]).toBe(started);
  });

  it("a scan-list answer that lands once a scan is open, asked before it started, keeps the started scan", () => {
    const home = { ...initial_app_state(false), scanList: [make_scan({ status: "scanning" })] };
    const started = make_scan({ id: "new", status: "scanning" });
    const opened = app_reducer(home, { type: "scan_started", scan: started });
    const late = app_reducer(opened, { type: "scan_list_polled", scans: home.scanList });
    expect(late).toBe(opened);
    expect(late.scanList.map((scan) => scan.id)).toEqual(["new", "scan-1"]);
  });

  it.each([
    [
      "a file only selects it",
      busy_state({ selectedFile: null, hoveredId: null }),
      song,
      { selectedFile: song, hoveredId: 9, folderId: 5, searchText: "song", viewMode: "tree" },
    ],
    [
      "another folder from search results in the tree view switches to the list and goes in",
      busy_state({ folderId: 0 }),
      music,
      {
        viewMode: "list",
        folderId: 5,
        browseResult: null,
        searchText: "",
        appliedSearch: "",
        selectedFile: null,
        hoveredId: null,
        pageOffset: 0,
      },
    ],
    [
      "the current folder among the results only clears the search and the page",
      busy_state(),
      music,
      { viewMode: "list", folderId: 5, searchText: "", appliedSearch: "", pageOffset: 0, selectedFile: song, hoveredId: 9 },
    ],
    [
      "a folder from the results of a search of blanks in the tree view goes in and stays in the tree",
      busy_state({ folderId: 0, searchText: "  ", appliedSearch: "\u3000\t" }),
      music,
      { viewMode: "tree", folderId: 5, searchText: "", appliedSearch: "" },
    ],
    [
      "a folder in the tree view while a search with content is still being typed switches to the list",
      busy_state({ folderId: 0, searchText: " m", appliedSearch: " " }),
      music,
      { viewMode: "list", folderId: 5, searchText: "", appliedSearch: "" },
    ],
  ])("open_item: %s", (_case, state, node, expected) => {
    expect(app_reducer(state, { type: "open_item", node })).toMatchObject(expected);
  });

  it("go_to_scan_root reloads the root without the search and keeps the view", () => {
    const next = app_reducer(busy_state(), { type: "go_to_scan_root" });
    expect(next).toMatchObject({
      reloadCounter: 4,
      folderId: 0,
      browseResult: null,
      searchText: "",
      selectedFile: null,
      pageOffset: 0,
      viewMode: "tree",
      appliedSearch: "",
    });
  });

  it("a poll answer replaces the open scan's entry and keeps the list newest first", () => {
    const older = make_scan({ id: "old", startedAt: "2024-01-01T00:00:00+00:00" });
    const newer = make_scan({ id: "newer", startedAt: "2024-06-01T00:00:00+00:00" });
    const record = make_scan({ id: "scan-1", startedAt: "2024-03-05T10:00:00+00:00", status: "completed" });
    const state = busy_state({ scanList: [older, make_scan({ status: "scanning" }), newer] });
    const next = app_reducer(state, { type: "poll_succeeded", key: BUSY_KEY, record, result: make_browse([]) });
    expect(next.scanList.map((scan) => scan.id)).toEqual(["newer", "scan-1", "old"]);
    expect(next.scanList[1]).toStrictEqual(record);
    expect(next.openRecord).toStrictEqual(record);
  });

  it("a poll answer equal to what is shown leaves the state as it is, so nothing renders", () => {
    const state = busy_state({ resultOffset: 200 });
    const [record, result] = structuredClone([state.openRecord!, state.browseResult!]);
    expect(app_reducer(state, { type: "poll_succeeded", key: BUSY_KEY, record, result })).toBe(state);
  });

  it("a scan-list answer equal to the list shown leaves the state as it is; a changed one replaces the list", () => {
    const state = { ...initial_app_state(true), scanList: [make_scan({ status: "scanning" })] };
    expect(app_reducer(state, { type: "scan_list_polled", scans: structuredClone(state.scanList) })).toBe(state);
    const changed = [make_scan({ status: "scanning", entries: 42 })];
    expect(app_reducer(state, { type: "scan_list_polled", scans: changed }).scanList).toBe(changed);
  });

  it("a poll answer that changes the record alone keeps the shown folder's objects", () => {
    const state = busy_state({ resultOffset: 200 });
    const [record, result] = structuredClone([{ ...state.openRecord!, entries: 42 }, state.browseResult!]);
    const next = app_reducer(state, { type: "poll_succeeded", key: BUSY_KEY, record, result });
    expect(next.openRecord).toBe(record);
    expect(next.scanList[0]).toBe(record);
    expect(next.browseResult).toBe(state.browseResult);
  });

  it.each([
    ["another scan", { scanId: "scan-0" }],
    ["another folder", { folderId: 0 }],
    ["another search", { search: "" }],
    ["another page", { offset: 0 }],
    ["another metric", { metric: "logical" }],
  ] as const)("drops every poll answer asked for %s", (_case, change) => {
    const key = { ...BUSY_KEY, ...change };
    const state = busy_state({ loading: true });
    const record = make_scan({ id: key.scanId, rootName: "Old" });
    expect(app_reducer(state, { type: "poll_succeeded", key, record, result: make_browse([]) })).toBe(state);
    expect(app_reducer(state, { type: "poll_failed", key, errorText: "Scan not found." })).toBe(state);
    expect(app_reducer(state, { type: "poll_cycle_ended", key })).toBe(state);
    expect(app_reducer(state, { type: "poll_cycle_ended", key: BUSY_KEY }).loading).toBe(false);
  });

  it("keeps a stop and an export state for each scan, so a late end clears only its own", () => {
    let state = busy_state();
    state = app_reducer(state, { type: "scan_action_started", action: "stop", scanId: "scan-1" });
    state = app_reducer(state, { type: "scan_action_started", action: "export", scanId: "scan-1" });
    state = app_reducer(state, { type: "open_scan", scan: make_scan({ id: "scan-2" }) });
    state = app_reducer(state, { type: "scan_action_started", action: "stop", scanId: "scan-2" });
    expect(state).toMatchObject({ stoppingScanIds: new Set(["scan-1", "scan-2"]), exportingScanIds: new Set(["scan-1"]) });
    state = app_reducer(state, { type: "scan_action_ended", action: "stop", scanId: "scan-1" });
    expect(state).toMatchObject({ stoppingScanIds: new Set(["scan-2"]), exportingScanIds: new Set(["scan-1"]) });
    state = app_reducer(state, { type: "scan_action_ended", action: "export", scanId: "scan-1" });
    expect(state).toMatchObject({ stoppingScanIds: new Set(["scan-2"]), exportingScanIds: new Set() });
  });
});
