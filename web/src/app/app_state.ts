import { matches_poll_key, type ExplorerState, type PollKey } from "../explorer/explorer_state";
import { search_has_content } from "../explorer/explorer_view";
import { kept_if_same } from "../shared/same_answer";
import type { ViewMode } from "../shared/choices";
import type { BrowseResult, NodeInfo, ScanInfo, SourceKind } from "../shared/records";
import { merge_scan_into_list } from "./scan_list";

// How many children one browse page holds.
export const PAGE_SIZE = 200;

// All state of the page. The colour theme is the one exception: it lives in use_theme, beside its storage.
export interface AppState extends ExplorerState {
  scanList: ScanInfo[];
  booting: boolean;
  defaultRoot: string;
  reloadCounter: number;
  newScanKind: SourceKind | null;
  issuesOpen: boolean;
  aboutOpen: boolean;
  errorText: string;
  notice: string;
}

export function initial_app_state(booting: boolean): AppState {
  return {
    scanList: [],
    booting,
    defaultRoot: "",
    openScanId: null,
    openRecord: null,
    browseResult: null,
    folderId: 0,
    metric: "logical",
    searchText: "",
    appliedSearch: "",
    pageOffset: 0,
    resultOffset: 0,
    reloadCounter: 0,
    hoveredId: null,
    selectedFile: null,
    fileSelections: 0,
    viewMode: "map",
    loading: false,
    stoppingScanIds: NO_SCANS,
    exportingScanIds: NO_SCANS,
    newScanKind: null,
    issuesOpen: false,
    aboutOpen: false,
    errorText: "",
    notice: "",
  };
}

export type AppAction =
  | { type: "set"; patch: Partial<AppState> }
  | { type: "start_data_loaded"; scans: ScanInfo[]; defaultRoot: string }
  | { type: "start_data_failed"; errorText: string }
  | { type: "open_scan"; scan: ScanInfo }
  | { type: "go_home" }
  | { type: "scan_started"; scan: ScanInfo }
  | { type: "poll_succeeded"; key: PollKey; record: ScanInfo; result: BrowseResult }
  | { type: "poll_failed"; key: PollKey; errorText: string }
  | { type: "poll_cycle_ended"; key: PollKey }
  | { type: "scan_list_polled"; scans: ScanInfo[] }
  | { type: "scan_action_started"; action: ScanAction; scanId: string }
  | { type: "scan_action_ended"; action: ScanAction; scanId: string }
  | { type: "open_item"; node: NodeInfo }
  | { type: "go_to_scan_root" }
  | { type: "search_typed"; text: string }
  | { type: "search_settled" }
  | { type: "file_selected"; node: NodeInfo }
  | { type: "file_closed" };

export type ScanAction = "stop" | "export";

const BUSY_FIELD = { stop: "stoppingScanIds", export: "exportingScanIds" } as const;
const NO_SCANS: ReadonlySet<string> = new Set();

function scan_action_started(state: AppState, action: ScanAction, scanId: string): AppState {
  const busy = state[BUSY_FIELD[action]];
  return busy.has(scanId) ? state : { ...state, [BUSY_FIELD[action]]: new Set(busy).add(scanId) };
}

function scan_action_ended(state: AppState, action: ScanAction, scanId: string): AppState {
  const busy = new Set(state[BUSY_FIELD[action]]);
  return busy.delete(scanId) ? { ...state, [BUSY_FIELD[action]]: busy } : state;
}

// The search box and the search sent with the next browse are cleared together, so no request carries an old search.
const NO_SEARCH = { searchText: "", appliedSearch: "" } as const;

// Node ids repeat across scans, so nothing that names a node survives a change of scan; nor does the issues
// dialog, which lists one scan's issues.
function open_scan(state: AppState, scan: ScanInfo): AppState {
  return {
    ...state,
    ...NO_SEARCH,
    issuesOpen: false,
    reloadCounter: state.reloadCounter + 1,
    openScanId: scan.id,
    openRecord: scan,
    browseResult: null,
    folderId: 0,
    selectedFile: null,
    hoveredId: null,
    pageOffset: 0,
    errorText: "",
  };
}

// An answer is shown only while the state still asks for what its request asked for; anything else belongs to a
// scan, folder, page, metric or search that is no longer shown.
// An answer equal to what is shown leaves the state as it is, so a held or slow scan's poll repaints nothing.
function poll_succeeded(
  state: AppState,
  key: PollKey,
  answered_record: ScanInfo,
  answered_result: BrowseResult,
): AppState {
  if (!matches_poll_key(state, key) || answered_record.id !== key.scanId) return state;
  const record = kept_if_same(state.openRecord, answered_record);
  const result = kept_if_same(state.browseResult, answered_result);
  const scanList = kept_if_same(state.scanList, merge_scan_into_list(state.scanList, record));
  const unchanged = record === state.openRecord && result === state.browseResult && scanList === state.scanList;
  if (unchanged && state.resultOffset === key.offset) return state;
  return { ...state, openRecord: record, browseResult: result, resultOffset: key.offset, scanList };
}

function select_file(state: AppState, node: NodeInfo): AppState {
  return { ...state, selectedFile: node, fileSelections: state.fileSelections + 1, hoveredId: node.id };
}

function open_item(state: AppState, node: NodeInfo): AppState {
  if (node.kind !== "directory") return select_file(state, node);
  // A folder opened from search results cannot be shown by the tree, which has no search. A search of blanks
  // finds the folder's own children, which the tree shows as well.
  const leavesTree =
    state.viewMode === "tree" && (search_has_content(state.searchText) || search_has_content(state.appliedSearch));
  const viewMode: ViewMode = leavesTree ? "list" : state.viewMode;
  if (node.id === state.folderId) return { ...state, ...NO_SEARCH, viewMode, pageOffset: 0 };
  return {
    ...state,
    ...NO_SEARCH,
    viewMode,
    browseResult: null,
    folderId: node.id,
    selectedFile: null,
    hoveredId: null,
    pageOffset: 0,
  };
}

export function app_reducer(state: AppState, action: AppAction): AppState {
  switch (action.type) {
    case "set":
      return { ...state, ...action.patch };
    case "start_data_loaded":
      return { ...state, scanList: action.scans, defaultRoot: action.defaultRoot, booting: false };
    case "start_data_failed":
      return { ...state, errorText: action.errorText, booting: false };
    case "open_scan":
      return open_scan(state, action.scan);
    case "go_home":
      return {
        ...state,
        ...NO_SEARCH,
        issuesOpen: false,
        openScanId: null,
        openRecord: null,
        browseResult: null,
        hoveredId: null,
        selectedFile: null,
        errorText: "",
      };
    case "scan_started": {
      // A list answered after the start may hold the new scan already.
      const scanList = [action.scan, ...state.scanList.filter((scan) => scan.id !== action.scan.id)];
      return { ...open_scan({ ...state, scanList }, action.scan), newScanKind: null };
    }
    case "poll_succeeded":
      return poll_succeeded(state, action.key, action.record, action.result);
    case "poll_failed":
      return matches_poll_key(state, action.key) ? { ...state, errorText: action.errorText } : state;
    case "poll_cycle_ended":
      return matches_poll_key(state, action.key) && state.loading ? { ...state, loading: false } : state;
    case "scan_list_polled": {
      // The poll stops once a scan is open, but an answer already on its way may land first; asked before
      // the scan started, it would drop that scan from the list.
      if (state.openScanId !== null) return state;
      // An unchanged list leaves the state as it is, so the home page of a held scan repaints nothing.
      const scanList = kept_if_same(state.scanList, action.scans);
      return scanList === state.scanList ? state : { ...state, scanList };
    }
    case "scan_action_started":
      return scan_action_started(state, action.action, action.scanId);
    case "scan_action_ended":
      return scan_action_ended(state, action.action, action.scanId);
    case "open_item":
      return open_item(state, action.node);
    case "go_to_scan_root":
      return {
        ...state,
        ...NO_SEARCH,
        reloadCounter: state.reloadCounter + 1,
        folderId: 0,
        browseResult: null,
        selectedFile: null,
        pageOffset: 0,
      };
    case "search_typed":
      return { ...state, searchText: action.text, pageOffset: 0 };
    case "search_settled":
      // Unchanged state lets React skip the render; the delay also runs when nothing was typed.
      return state.appliedSearch === state.searchText ? state : { ...state, appliedSearch: state.searchText };
    case "file_selected":
      return select_file(state, action.node);
    case "file_closed":
      return { ...state, selectedFile: null, hoveredId: null };
  }
}
