import { FolderTree } from "../tree/FolderTree";
import { Breadcrumb } from "./Breadcrumb";
import { EmptyList } from "./EmptyList";
import type { ExplorerHandlers } from "./explorer_handlers";
import type { ExplorerState } from "./explorer_state";
import type { ExplorerView } from "./explorer_view";
import { ItemList } from "./ItemList";
import { ListToolbar } from "./ListToolbar";
import { MapBlock } from "./MapBlock";
import { MetricSelect } from "./MetricSelect";
import { PagingBar } from "./PagingBar";
import { use_folder_focus } from "./use_folder_focus";
import { ViewSwitch } from "./ViewSwitch";

function list_heading(searchActive: boolean, treeShown: boolean): string {
  if (searchActive) return "Search results";
  return treeShown ? "Folder tree" : "Inside this folder";
}

export interface StoragePanelProps {
  state: ExplorerState;
  view: ExplorerView;
  handlers: ExplorerHandlers;
}

export function StoragePanel({ state, view, handlers }: StoragePanelProps) {
  const result = state.browseResult;
  const record = state.openRecord;
  const treeShown = state.viewMode === "tree" && !view.searchActive;
  const mapShown = state.viewMode === "map" && !view.searchActive;
  const total = result?.totalChildren ?? 0;
  const badge = treeShown ? "All folders" : `${total.toLocaleString()} items`;
  const folderFocus = use_folder_focus(result, handlers.openItem);
  return (
    <section ref={folderFocus.panel} className="storage-panel" tabIndex={-1}>
      <div className="storage-toolbar">
        <Breadcrumb
          record={record}
          result={result}
          treeOnly={treeShown}
          onRoot={handlers.goToScanRoot}
          onOpen={folderFocus.open}
        />
        <div className="storage-controls">
          <ViewSwitch mode={state.viewMode} onMode={handlers.setViewMode} />
          <MetricSelect metric={state.metric} onMetric={handlers.setMetric} />
        </div>
      </div>
      {mapShown && (
        <MapBlock
          view={view}
          metric={state.metric}
          hovered={state.hoveredId}
          loading={state.loading}
          resultOffset={state.resultOffset}
          totalChildren={total}
          onHover={handlers.setHovered}
          onOpen={folderFocus.open}
        />
      )}
      <ListToolbar
        heading={list_heading(view.searchActive, treeShown)}
        badge={badge}
        searchText={state.searchText}
        onSearch={handlers.setSearch}
      />
      {!treeShown && (
        <>
          {view.children.length > 0 ? (
            <ItemList
              view={view}
              metric={state.metric}
              hoveredId={state.hoveredId}
              selectedId={state.selectedFile?.id ?? null}
              onHover={handlers.setHovered}
              onOpen={folderFocus.open}
            />
          ) : (
            <EmptyList loading={state.loading} searchActive={view.searchActive} running={view.running} />
          )}
          <PagingBar
            offset={state.pageOffset}
            resultOffset={state.resultOffset}
            shown={view.children.length}
            total={total}
            loading={state.loading}
            onOffset={handlers.setPageOffset}
          />
        </>
      )}
      {record !== null && (
        <FolderTree
          key={record.id}
          scanId={record.id}
          scanStatus={record.status}
          metric={state.metric}
          active={treeShown}
          onFileSelect={handlers.selectFile}
        />
      )}
    </section>
  );
}
