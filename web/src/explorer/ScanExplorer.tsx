import { ExplorerFooter } from "./ExplorerFooter";
import { ExplorerHeading } from "./ExplorerHeading";
import type { ExplorerHandlers } from "./explorer_handlers";
import type { ExplorerState } from "./explorer_state";
import { derive_explorer_view } from "./explorer_view";
import { ProgressLine } from "./ProgressLine";
import { SelectedFileBar } from "./SelectedFileBar";
import { StatsGrid } from "./StatsGrid";
import { StoragePanel } from "./StoragePanel";

export interface ScanExplorerProps {
  state: ExplorerState;
  handlers: ExplorerHandlers;
}

export function ScanExplorer({ state, handlers }: ScanExplorerProps) {
  const record = state.openRecord;
  const view = derive_explorer_view(record, state.browseResult, state.appliedSearch, state.metric);
  return (
    <div className="explorer page-enter">
      <ExplorerHeading
        record={record}
        running={view.running}
        stopping={state.openScanId !== null && state.stoppingScanIds.has(state.openScanId)}
        exporting={state.openScanId !== null && state.exportingScanIds.has(state.openScanId)}
        onStop={handlers.stopScan}
        onExport={handlers.exportReport}
      />
      <StatsGrid record={record} metric={state.metric} running={view.running} onOpenIssues={handlers.openIssues} />
      {view.running && record !== null && <ProgressLine record={record} />}
      <StoragePanel state={state} view={view} handlers={handlers} />
      {state.selectedFile !== null && (
        <SelectedFileBar
          file={state.selectedFile}
          selection={state.fileSelections}
          onCopy={handlers.copyFilePath}
          onClose={handlers.closeFile}
        />
      )}
      <ExplorerFooter metric={state.metric} status={record?.status} />
    </div>
  );
}
