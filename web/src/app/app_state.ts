import type { SizeMetric, ViewMode } from "../shared/choices";
import type { BrowseResult, NodeInfo, ScanInfo, SourceKind } from "../shared/records";
import { merge_scan_into_list } from "./scan_list";

// How many children one browse page holds.
export const PAGE_SIZE = 200;

// All state of the page. The colour theme is the one exception: it lives in use_theme, beside its storage.
export interface AppState {
  scanList: ScanInfo[];
  booting: boolean;
  defaultRoot: string;
  openScanId: string | null;
  openRecord: ScanInfo | null;
  browseResult: BrowseResult | null;
  folderId: number;
  metric: SizeMetric;
  searchText: string;
  appliedSearch: string;
  pageOffset: number;
  reloadCounter: number;
  hoveredId: number | null;
  selectedFile: NodeInfo | null;
  viewMode: ViewMode;
  loading: boolean;
  stopping: boolean;
  exporting: boolean;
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
    reloadCounter: 0,
    hoveredId: null,
    selectedFile: null,
    viewMode: "map",
    loading: false,
    stopping: false,
    exporting: false,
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
  | { type: "poll_succeeded"; record: ScanInfo; result: BrowseResult }
  | { type: "open_item"; node: NodeInfo }
  | { type: "go_to_scan_root" }
  | { type: "search_typed"; text: string }
  | { type: "search_settled" }
  | { type: "file_selected"; node: NodeInfo }
  | { type: "file_closed" };

function open_scan(state: AppState, scan: ScanInfo): AppState {
  return {
    ...state,
    reloadCounter: state.reloadCounter + 1,
    openScanId: scan.id,
    openRecord: scan,
    browseResult: null,
    folderId: 0,
    searchText: "",
    selectedFile: null,
    pageOffset: 0,
    errorText: "",
  };
}

function has_content(text: string): boolean {
  return text.trim() !== "";
}

function open_item(state: AppState, node: NodeInfo): AppState {
  if (node.kind !== "directory") return { ...state, selectedFile: node, hoveredId: node.id };
  // A folder opened from search results cannot be shown by the tree, which has no search.
  const leavesTree = state.viewMode === "tree" && (has_content(state.searchText) || has_content(state.appliedSearch));
  const viewMode: ViewMode = leavesTree ? "list" : state.viewMode;
  if (node.id === state.folderId) return { ...state, viewMode, searchText: "", pageOffset: 0 };
  return {
    ...state,
    viewMode,
    browseResult: null,
    folderId: node.id,
    searchText: "",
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
      return { ...state, openScanId: null, openRecord: null, browseResult: null, searchText: "", errorText: "" };
    case "scan_started":
      return { ...open_scan({ ...state, scanList: [action.scan, ...state.scanList] }, action.scan), newScanKind: null };
    case "poll_succeeded":
      return {
        ...state,
        openRecord: action.record,
        browseResult: action.result,
        scanList: merge_scan_into_list(state.scanList, action.record),
      };
    case "open_item":
      return open_item(state, action.node);
    case "go_to_scan_root":
      return {
        ...state,
        reloadCounter: state.reloadCounter + 1,
        folderId: 0,
        browseResult: null,
        searchText: "",
        selectedFile: null,
        pageOffset: 0,
      };
    case "search_typed":
      return { ...state, searchText: action.text, pageOffset: 0 };
    case "search_settled":
      // Unchanged state lets React skip the render; the delay also runs when nothing was typed.
      return state.appliedSearch === state.searchText ? state : { ...state, appliedSearch: state.searchText };
    case "file_selected":
      return { ...state, selectedFile: action.node, hoveredId: action.node.id };
    case "file_closed":
      return { ...state, selectedFile: null, hoveredId: null };
  }
}
