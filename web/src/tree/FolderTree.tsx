import ArrowDown from "lucide-react/icons/arrow-down";
import ChevronsDownUp from "lucide-react/icons/chevrons-down-up";
import LoaderCircle from "lucide-react/icons/loader-circle";
import {
  memo,
  useEffect,
  useId,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type CSSProperties,
  type KeyboardEvent,
  type RefObject,
} from "react";
import { in_desktop_shell } from "../client/in_desktop_shell";
import { invoke_command } from "../client/invoke_command";
import type { SizeMetric } from "../shared/choices";
import type { BrowseResult, NodeInfo, ScanStatus } from "../shared/records";
import { tree_columns } from "./column_widths";
import { flatten_tree } from "./flatten_tree";
import { recovery_key } from "./focus_recovery";
import { use_recovery_record } from "./use_recovery_record";
import { TreeController, type TreeSnapshot } from "./TreeController";
import type { ReadRange } from "./read_ranges";
import { TreeNodeRow, type TreeRowActions } from "./TreeNodeRow";
import { line_tops, window_parts, type WindowPart } from "./row_window";
import { sibling_positions, type SiblingPosition } from "./sibling_positions";
import { reveal_name } from "./reveal_name";
import { use_scroll_view } from "./use_scroll_view";
import {
  action_line_key,
  ActionItem,
  is_action_line,
  RetryContent,
  TreeStatusRow,
  type ActionLineFocus,
} from "./TreeStatusRow";
import { tree_successor } from "./tree_successor";
import { focus_is_idle } from "../shared/focus_handoff";
import { use_focus_region } from "../shared/use_focus_region";
import { from_inner_control, is_tree_key, tree_key_action, type TreeItemRow, type TreeKeyAction } from "./tree_keys";
import { ROOT_ID, type NodeRow, type TreeRow } from "./tree_types";
import { line_key } from "./tree_successor";

export interface FolderTreeProps {
  scanId: string;
  scanStatus: ScanStatus;
  metric: SizeMetric;
  active: boolean;
  onFileSelect: (node: NodeInfo) => void;
}

const LIVE_REFRESH_MS = 1200;

function use_tree_controller({ scanId, scanStatus, metric, active }: FolderTreeProps) {
  const [controller] = useState(
    () =>
      new TreeController(
        { desktop: in_desktop_shell, browse: (args) => invoke_command<BrowseResult>("browse", args) },
        { scanId, scanStatus, metric, active },
      ),
  );
  useEffect(() => {
    controller.mount();
    return () => controller.unmount();
  }, [controller]);
  useEffect(() => controller.set_active(active), [controller, active]);
  useEffect(() => controller.set_metric(metric), [controller, metric]);
  useEffect(() => controller.set_scan_status(scanStatus), [controller, scanStatus]);
  useEffect(() => {
    if (!active || !in_desktop_shell || scanStatus !== "scanning") return;
    const timer = window.setInterval(() => controller.tick(), LIVE_REFRESH_MS);
    return () => window.clearInterval(timer);
  }, [controller, active, scanStatus]);
  return controller;
}

function TreeHeader({ metric, headerRef }: { metric: SizeMetric; headerRef: RefObject<HTMLDivElement | null> }) {
  return (
    <div className="tree-header" role="presentation" ref={headerRef}>
      <span>Name</span>
      <span className="tree-size-head">
        {metric === "allocated" ? "On disk" : "File size"}
        <ArrowDown size={11} aria-hidden="true" />
      </span>
      <span>Of parent</span>
      <span>Files</span>
      {/* No accessible name: a named cell inside a presentation row would be a child the tree does not allow. */}
      <span className="tree-status-head" />
    </div>
  );
}

// The root's own failure stands in place of the whole tree, as its one item.
function RootError({ error, focus, onRetry }: { error: string; focus: ActionLineFocus; onRetry: () => void }) {
  const textId = useId();
  return (
    <ActionItem
      label="Retry"
      level={1}
      focusKey={line_key("retry", ROOT_ID)}
      focus={focus}
      describedBy={textId}
      className="tree-root-error tree-action-line"
      onActivate={onRetry}
    >
      <RetryContent error={error} textId={textId} folderLine={false} />
    </ActionItem>
  );
}

function root_state(snapshot: TreeSnapshot): "rows" | "error" | "loading" {
  const root = snapshot.cache.get(ROOT_ID);
  if (root?.node) return "rows";
  return root?.error ? "error" : "loading";
}

// Lines drawn beyond each edge of the scrolled view.
const MARGIN_LINES = 8;

// The drawn heights of an entry's row and of a status line (tree.css), until the page has drawn one of each.
const ROW_PX = 36;
const STATUS_PX = 34;

function line_height(row: TreeRow, heights: { row: number; status: number }): number {
  return row.type === "node" ? heights.row : heights.status;
}

// The height of the first drawn element of the class inside the grid, or the value held.
function drawn_height(grid: HTMLElement | null, selector: string, held: number): number {
  const height = grid?.querySelector<HTMLElement>(selector)?.offsetHeight ?? 0;
  return height > 0 ? height : held;
}

// The places of each folder's children among the lines drawn, as runs: a live refresh reads those, not all that
// it holds. The line kept for the Tab stop may lie far from the view, and makes a run of its own.
function drawn_places(
  rows: readonly TreeRow[],
  positions: readonly (SiblingPosition | undefined)[],
  parts: readonly WindowPart[],
): Map<number, ReadRange[]> {
  const drawn = new Map<number, ReadRange[]>();
  for (const part of parts) {
    if (part.kind !== "line") continue;
    const row = rows[part.index];
    const place = positions[part.index];
    if (row.type !== "node" || row.parent === null || place === undefined) continue;
    const at = place.posInSet - 1;
    const runs = drawn.get(row.parent.id) ?? [];
    const last = runs.at(-1);
    if (last !== undefined && last.offset + last.limit === at) last.limit += 1;
    else runs.push({ offset: at, limit: 1 });
    drawn.set(row.parent.id, runs);
  }
  return drawn;
}

function focus_key(row: TreeItemRow): string {
  return row.type === "node" ? `node:${row.node.id}` : action_line_key(row);
}

// The explorer's tree view: the whole scan as a lazily loaded folder tree that follows a running scan. Only the
// lines in and near the scrolled view are in the document, so a tree of thousands of rows costs what a screenful
// does; the items carry their level and their place among their folder's items.
function FolderTreeView(props: FolderTreeProps) {
  const { metric, active, scanStatus, onFileSelect } = props;
  const controller = use_tree_controller(props);
  const snapshot = useSyncExternalStore(controller.subscribe, controller.snapshot);
  const gridRef = useRef<HTMLDivElement | null>(null);
  const headerRef = useRef<HTMLDivElement | null>(null);
  const rowElements = useRef(new Map<number, HTMLDivElement>());
  const lineElements = useRef(new Map<string, HTMLDivElement>());
  // The item a key, a recovery or an action moved to, when it is not drawn yet: it is focused once it is.
  const pendingFocus = useRef<string | null>(null);
  // An action line the keys or a click made current; the current entry otherwise.
  const [currentLine, setCurrentLine] = useState<string | null>(null);
  // The browser shows no focus ring for a row focused from a key handler after a click: mark keyboard use ourselves.
  const [keyboardFocus, setKeyboardFocus] = useState(false);
  const [heights, setHeights] = useState({ row: ROW_PX, status: STATUS_PX });
  const [scrollRef, scrolled] = use_scroll_view();
  const pointerDown = useRef(false);

  const flat = useMemo(() => flatten_tree(snapshot.cache, snapshot.expanded), [snapshot.cache, snapshot.expanded]);
  const nodeRows = useMemo(() => flat.rows.filter((row): row is NodeRow => row.type === "node"), [flat]);
  const positions = useMemo(() => sibling_positions(flat.rows, snapshot.cache), [flat, snapshot.cache]);
  const tops = useMemo(() => line_tops(flat.rows.map((row) => line_height(row, heights))), [flat, heights]);
  const columns = tree_columns(flat.maxDepth);
  const currentId = nodeRows.some((row) => row.node.id === snapshot.selectedId)
    ? snapshot.selectedId
    : nodeRows[0]?.node.id;
  const items = useMemo(() => flat.rows.filter((row): row is TreeItemRow => row.type === "node" || is_action_line(row)), [flat]);
  const lineIndex = currentLine === null ? -1 : items.findIndex((row) => row.type !== "node" && action_line_key(row) === currentLine);
  const currentIndex = lineIndex >= 0 ? lineIndex : Math.max(0, items.findIndex((row) => row.type === "node" && row.node.id === currentId));
  const tabbable = items[currentIndex];

  const focus_item = (key: string) => {
    const element = key.startsWith("node:") ? rowElements.current.get(Number(key.slice(5))) : lineElements.current.get(key);
    if (element === undefined) pendingFocus.current = key;
    else element.focus();
  };

  useEffect(() => {
    controller.attach_view({
      focus_inside: () => gridRef.current?.contains(document.activeElement) ?? false,
      focus_row: (id) => focus_item(`node:${id}`),
    });
    return () => controller.attach_view(undefined);
  }, [controller]);

  const take_place = (key: string) => {
    if (key.startsWith("node:")) {
      controller.select(Number(key.slice(5)));
      setCurrentLine(null);
    } else {
      setCurrentLine(key);
    }
    focus_item(key);
  };
  const recovery = use_recovery_record(gridRef, rowElements, flat.rows, nodeRows, snapshot.selectedId, take_place);
  const region = use_focus_region<HTMLDivElement>(
    tree_successor(snapshot.cache, rowElements.current, (lostId) => {
      const key = recovery_key(recovery.current, lostId, flat.rows);
      return key.startsWith("node:") ? rowElements.current.get(Number(key.slice(5))) : lineElements.current.get(key);
    }),
  );

  const latestOpen = useRef(onFileSelect);
  latestOpen.current = onFileSelect;
  // The same object for the whole life of the tree, so that rows drawn once are not drawn again for it.
  const [actions] = useState<TreeRowActions>(() => ({
    register: (id, element) => {
      if (element === null) rowElements.current.delete(id);
      else rowElements.current.set(id, element);
    },
    select: (node) => {
      controller.select(node.id);
      setCurrentLine(null);
      recovery.record(node.id);
    },
    open: (node) => latestOpen.current(node),
    toggle: (node) => controller.toggle_folder(node),
  }));

  useLayoutEffect(() => {
    const row = drawn_height(gridRef.current, ".tree-row", heights.row);
    const status = drawn_height(gridRef.current, ".tree-status-row", heights.status);
    if (row !== heights.row || status !== heights.status) setHeights({ row, status });
    const key = pendingFocus.current;
    if (key === null) return;
    const element = key.startsWith("node:") ? rowElements.current.get(Number(key.slice(5))) : lineElements.current.get(key);
    if (element !== undefined) {
      pendingFocus.current = null;
      // Never over the person's own move: only while the focus is still in the tree or rests on nothing.
      const grid = gridRef.current;
      if (grid !== null && (focus_is_idle() || grid.contains(document.activeElement))) element.focus();
    } else if (!items.some((row) => focus_key(row) === key)) {
      pendingFocus.current = null;
    }
  });

  if (!active) return null;
  const state = root_state(snapshot);

  const show_more = (parent: NodeInfo) => controller.show_more_children(parent);
  const retry = (parent: NodeInfo) => controller.retry_branch(parent.id);
  const move_to = (row: TreeItemRow) => {
    if (row.type === "node") {
      controller.select(row.node.id);
      setCurrentLine(null);
    } else {
      setCurrentLine(action_line_key(row));
    }
    focus_item(focus_key(row));
  };
  const apply_key_action = (action: TreeKeyAction) => {
    if (action.kind === "move") {
      move_to(action.row);
    } else if (action.kind === "operate") {
      if (action.line.type === "pagination") show_more(action.line.parentNode);
      else retry(action.line.parentNode);
    } else if (action.kind === "toggle") {
      controller.toggle_folder(action.node);
    } else if (action.kind === "open-file") {
      onFileSelect(action.node);
    }
  };
  const handle_tree_key = (event: KeyboardEvent<HTMLDivElement>) => {
    if (from_inner_control(event.target) || !is_tree_key(event.key)) return;
    event.preventDefault();
    setKeyboardFocus(true);
    if (state === "error") {
      if (event.key === "Enter" || event.key === " ") controller.retry_branch(ROOT_ID);
      return;
    }
    apply_key_action(tree_key_action(event.key, items, currentIndex));
  };
  const line_focus = (key: string, current: boolean): ActionLineFocus => ({
    current,
    lineRef: (element) => {
      if (element === null) lineElements.current.delete(key);
      else lineElements.current.set(key, element);
    },
    onFocus: () => setCurrentLine(key),
  });
  const gridStyle = { minWidth: columns.gridMinPx, "--tree-columns": columns.template } as CSSProperties;
  const running = scanStatus === "scanning";
  const header = headerRef.current?.offsetHeight ?? 0;
  const parts =
    state === "rows"
      ? window_parts(tops, { top: scrolled.top - header, height: scrolled.height, margin: MARGIN_LINES }, [
          tabbable === undefined ? -1 : flat.rows.indexOf(tabbable),
        ])
      : [];

  controller.set_drawn_places(drawn_places(flat.rows, positions, parts));

  const line = (row: TreeRow, index: number) =>
    row.type === "node" ? (
      <TreeNodeRow
        key={`node-${row.node.id}`}
        row={row}
        position={positions[index]}
        metric={metric}
        running={running}
        current={row.node.id === currentId}
        tabbable={row === tabbable}
        actions={actions}
      />
    ) : (
      <TreeStatusRow
        key={`${row.type}-${row.parentNode.id}`}
        row={row}
        position={positions[index]}
        loadedCount={snapshot.cache.get(row.parentNode.id)?.children.length ?? 0}
        focus={line_focus(is_action_line(row) ? action_line_key(row) : "", row === tabbable)}
        onShowMore={show_more}
        onRetry={retry}
      />
    );

  return (
    <div className="tree-panel">
      <div className="tree-toolbar">
        <button
          type="button"
          className="button small tree-collapse-all"
          title="Collapse all folders"
          aria-label="Collapse all folders"
          onClick={() => controller.collapse_all()}
        >
          <ChevronsDownUp size={13} aria-hidden="true" />
          Collapse all
        </button>
      </div>
      <div className="tree-scroll" ref={scrollRef}>
        <div
          ref={(element) => {
            gridRef.current = element;
            region(element);
          }}
          className={keyboardFocus ? "tree-grid is-keyboard-focus" : "tree-grid"}
          role="tree"
          aria-label="Folder tree"
          tabIndex={-1}
          style={gridStyle}
          onKeyDown={handle_tree_key}
          onPointerDown={() => {
            setKeyboardFocus(false);
            pointerDown.current = true;
          }}
          onPointerUp={() => (pointerDown.current = false)}
          onFocus={(event) => {
            // A row the pointer took stays where the person clicked it.
            if (!pointerDown.current && event.target.classList.contains("tree-row")) reveal_name(event.target);
          }}
          onBlur={(event) => recovery.left(event.target)}
        >
          <TreeHeader metric={metric} headerRef={headerRef} />
          {state === "loading" && (
            <div className="tree-loading" role="none">
              <LoaderCircle className="spin" size={14} aria-hidden="true" />
              Loading folder tree…
            </div>
          )}
          {state === "error" && (
            <RootError
              error={snapshot.cache.get(ROOT_ID)?.error ?? ""}
              focus={line_focus(line_key("retry", ROOT_ID), true)}
              onRetry={() => controller.retry_branch(ROOT_ID)}
            />
          )}
          {parts.map((part) =>
            part.kind === "line" ? (
              line(flat.rows[part.index], part.index)
            ) : (
              <div key={`gap-${part.from}`} className="tree-gap" role="none" style={{ height: part.height }} />
            ),
          )}
        </div>
      </div>
    </div>
  );
}

// The explorer draws itself anew at every poll of a running scan; the tree only when its own properties change.
export const FolderTree = memo(FolderTreeView);
