import { first_item_of_kind, item_with_key, key_kind, WAIT, type Successor } from "../shared/focus_handoff";
import type { BrowseResult } from "../shared/records";
import { use_focus_region } from "../shared/use_focus_region";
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
import { ViewSwitch } from "./ViewSwitch";
import { CURRENT_FOLDER_KEY } from "./Breadcrumb";

function list_heading(searchActive: boolean, treeShown: boolean): string {
  if (searchActive) return "Search results";
  return treeShown ? "Folder tree" : "Inside this folder";
}

// Where a list row, tile, legend entry or breadcrumb that went (an opened folder, a poll's new page) hands the
// focus: the panel holds it until the folder's answer is shown, then the first item of the part it was in (the
// list, the map, the legend, or the first of them for the breadcrumb); a folder with no item gives it to its name
// in the breadcrumb.
const ITEM_KINDS: Record<string, string[]> = {
  row: ["row"],
  "row-open": ["row"],
  tile: ["tile"],
  legend: ["legend", "row"],
};
const OTHER_KINDS = ["tile", "row"];

function folder_item(result: BrowseResult | null, folderId: number): Successor {
  return (lost, panel) => {
    if (result === null || result.node.id !== folderId) return WAIT;
    for (const kind of ITEM_KINDS[key_kind(lost.key)] ?? OTHER_KINDS) {
      const item = first_item_of_kind(panel, kind);
      if (item !== undefined) return item;
    }
    return item_with_key(panel, CURRENT_FOLDER_KEY);
  };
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
  const region = use_focus_region<HTMLElement>(folder_item(result, state.folderId));
  return (
    <section ref={region} className="storage-panel" tabIndex={-1}>
      <div className="storage-toolbar">
        <Breadcrumb
          record={record}
          result={result}
          treeOnly={treeShown}
          onRoot={handlers.goToScanRoot}
          onOpen={handlers.openItem}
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
          onOpen={handlers.openItem}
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
              onOpen={handlers.openItem}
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
