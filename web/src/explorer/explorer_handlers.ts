import { useMemo, useRef, type Dispatch } from "react";
import type { AppAction, AppState } from "../app/app_state";
import type { SizeMetric, ViewMode } from "../shared/choices";
import type { NodeInfo } from "../shared/records";
import { copy_file_path, export_report, stop_scan } from "./explorer_actions";

export interface ExplorerHandlers {
  openItem: (node: NodeInfo) => void;
  goToScanRoot: () => void;
  stopScan: () => void;
  exportReport: () => void;
  copyFilePath: () => void;
  setSearch: (text: string) => void;
  setMetric: (metric: SizeMetric) => void;
  setViewMode: (mode: ViewMode) => void;
  setPageOffset: (offset: number) => void;
  setHovered: (id: number | null) => void;
  selectFile: (node: NodeInfo) => void;
  closeFile: () => void;
  openIssues: () => void;
}

// Stable handlers for the explorer; the asynchronous ones read the state current when they are called.
export function use_explorer_handlers(state: AppState, dispatch: Dispatch<AppAction>): ExplorerHandlers {
  const stateRef = useRef(state);
  stateRef.current = state;
  return useMemo(() => {
    const set = (patch: Partial<AppState>) => dispatch({ type: "set", patch });
    return {
      openItem: (node) => dispatch({ type: "open_item", node }),
      goToScanRoot: () => dispatch({ type: "go_to_scan_root" }),
      stopScan: () => {
        const record = stateRef.current.openRecord;
        if (record !== null) void stop_scan(record, dispatch);
      },
      exportReport: () => {
        const record = stateRef.current.openRecord;
        if (record !== null) void export_report(record, dispatch);
      },
      copyFilePath: () => {
        const file = stateRef.current.selectedFile;
        if (file !== null) void copy_file_path(file, dispatch);
      },
      setSearch: (text) => dispatch({ type: "search_typed", text }),
      setMetric: (metric) => set({ metric }),
      setViewMode: (viewMode) => set({ viewMode }),
      setPageOffset: (pageOffset) => set({ pageOffset }),
      setHovered: (hoveredId) => set({ hoveredId }),
      selectFile: (node) => dispatch({ type: "file_selected", node }),
      closeFile: () => dispatch({ type: "file_closed" }),
      openIssues: () => set({ issuesOpen: true }),
    };
  }, [dispatch]);
}
