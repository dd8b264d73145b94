import { useMemo, useRef, type Dispatch } from "react";
import type { AppAction } from "../app/app_state";
import type { SizeMetric, ViewMode } from "../shared/choices";
import type { NodeInfo, ScanInfo } from "../shared/records";
import { copy_file_path, export_report, stop_scan } from "./explorer_actions";
import type { ExplorerState } from "./explorer_state";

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

// The buttons act on the scan that is open, never on a record left from another one.
function open_record(state: ExplorerState): ScanInfo | null {
  const record = state.openRecord;
  return record !== null && record.id === state.openScanId ? record : null;
}

// Stable handlers for the explorer; the asynchronous ones read the state current when they are called.
export function use_explorer_handlers(state: ExplorerState, dispatch: Dispatch<AppAction>): ExplorerHandlers {
  const stateRef = useRef(state);
  stateRef.current = state;
  return useMemo(() => {
    const set = (patch: Partial<ExplorerState>) => dispatch({ type: "set", patch });
    return {
      openItem: (node) => dispatch({ type: "open_item", node }),
      goToScanRoot: () => dispatch({ type: "go_to_scan_root" }),
      // One cancel and one export at a time per scan, whatever the button showed when it was pressed.
      stopScan: () => {
        const record = open_record(stateRef.current);
        if (record !== null && !stateRef.current.stoppingScanIds.has(record.id)) void stop_scan(record, dispatch);
      },
      exportReport: () => {
        const record = open_record(stateRef.current);
        if (record !== null && !stateRef.current.exportingScanIds.has(record.id)) void export_report(record, dispatch);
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
      openIssues: () => dispatch({ type: "set", patch: { issuesOpen: true } }),
    };
  }, [dispatch]);
}
