import LoaderCircle from "lucide-react/icons/loader-circle";
import TriangleAlert from "lucide-react/icons/triangle-alert";
import { useId, type CSSProperties, type MouseEvent, type ReactNode } from "react";
import { shown_name, spoken_name } from "../shared/shown_name";
import { ShownName, ShownText } from "../shared/ShownName";
import type { NodeInfo } from "../shared/records";
import type { SiblingPosition } from "./sibling_positions";
import { line_key } from "./tree_successor";
import type { ErrorRow, PaginationRow, TreeRow } from "./tree_types";

type StatusLine = Exclude<TreeRow, { type: "node" }>;
export type ActionLine = PaginationRow | ErrorRow;

export function is_action_line(row: TreeRow): row is ActionLine {
  return row.type === "pagination" || row.type === "error";
}

export function action_line_key(row: ActionLine): string {
  return line_key(row.type === "pagination" ? "more" : "retry", row.parentNode.id);
}

// Marks the drawn button face of an action line: only a click on it runs the action, not one on the line's text.
const ACTION_FACE = "data-action-face";

function on_face(event: MouseEvent): boolean {
  return event.target instanceof Element && event.target.closest(`[${ACTION_FACE}]`) !== null;
}

// Where the grid's keys and the focus reach an action line.
export interface ActionLineFocus {
  current: boolean;
  lineRef: (element: HTMLDivElement | null) => void;
  onFocus: () => void;
}

export interface TreeStatusRowProps {
  row: StatusLine;
  position?: SiblingPosition;
  // The folder's children loaded when the line was drawn: the first new one takes the place of a line that goes.
  loadedCount: number;
  focus: ActionLineFocus;
  onShowMore: (parent: NodeInfo) => void;
  onRetry: (parent: NodeInfo) => void;
}

interface ActionItemProps {
  label: string;
  level: number;
  position?: SiblingPosition;
  busy?: boolean;
  focusKey: string;
  focus: ActionLineFocus;
  describedBy: string;
  className: string;
  style?: CSSProperties;
  // Children loaded when the line was drawn (see TreeStatusRowProps).
  loadedCount?: number;
  onActivate: () => void;
  children: ReactNode;
}

// A line the tree's keys reach and operate: a tree item of its own, whose button face is drawn, not a control
// inside it (a tree item holds no other control). Enter and Space operate it through the grid's key handler.
export function ActionItem(props: ActionItemProps) {
  const { label, level, position, busy = false, focusKey, focus, describedBy, className, style, loadedCount, onActivate } = props;
  return (
    <div
      ref={focus.lineRef}
      role="treeitem"
      aria-level={level}
      aria-setsize={position?.setSize}
      aria-posinset={position?.posInSet}
      aria-label={label}
      aria-describedby={describedBy}
      aria-disabled={busy || undefined}
      tabIndex={focus.current ? 0 : -1}
      className={className}
      style={style}
      data-focus-key={focusKey}
      data-loaded-count={loadedCount}
      onFocus={focus.onFocus}
      onClick={(event) => {
        if (!busy && on_face(event)) onActivate();
      }}
    >
      {props.children}
    </div>
  );
}

function ShowMoreContent({ row, countId }: { row: PaginationRow; countId: string }) {
  const name = row.parentNode.name;
  return (
    <>
      <span
        className="button small tree-more-button"
        title={`Show more in ${shown_name(name)}`}
        aria-hidden="true"
        {...{ [ACTION_FACE]: "" }}
      >
        {row.loading && <LoaderCircle className="spin" size={12} aria-hidden="true" />}
        <span className="tree-status-text">
          Show more in <bdi><ShownName text={name} /></bdi>
        </span>
      </span>
      <span id={countId} className="tree-count-badge">
        {row.loadedCount.toLocaleString()} of {row.totalCount.toLocaleString()}
      </span>
    </>
  );
}

// A folder's line carries a warning mark and the line colours; the root's error notice has its own look.
export function RetryContent({ error, textId, folderLine }: { error: string; textId: string; folderLine: boolean }) {
  return (
    <>
      {folderLine && <TriangleAlert size={13} color="#d6a26d" aria-hidden="true" />}
      <span id={textId} className="tree-error-text">
        <ShownText text={error} />
      </span>
      <span
        className={folderLine ? "button small tree-retry-button" : "button small"}
        aria-hidden="true"
        {...{ [ACTION_FACE]: "" }}
      >
        Retry
      </span>
    </>
  );
}

// A line about a folder's children rather than an entry, indented under its folder. "Show more in …" and "Retry"
// are tree items; "Loading …" and "Empty folder" only say something, outside the tree's roles.
export function TreeStatusRow({ row, position, loadedCount, focus, onShowMore, onRetry }: TreeStatusRowProps) {
  const detailId = useId();
  const style = { paddingLeft: 16 + 18 * row.depth };
  const name = row.parentNode.name;
  if (row.type === "pagination" || row.type === "error") {
    const more = row.type === "pagination";
    return (
      <ActionItem
        label={more ? `Show more in ${spoken_name(name)}` : `Retry loading ${spoken_name(name)}`}
        level={row.depth + 1}
        position={position}
        busy={more && row.loading}
        focusKey={action_line_key(row)}
        focus={focus}
        describedBy={detailId}
        className="tree-status-row tree-action-line"
        style={style}
        loadedCount={loadedCount}
        onActivate={() => (more ? onShowMore(row.parentNode) : onRetry(row.parentNode))}
      >
        {more ? <ShowMoreContent row={row} countId={detailId} /> : <RetryContent error={row.error} textId={detailId} folderLine />}
      </ActionItem>
    );
  }
  return (
    <div role="none" className="tree-status-row" style={style}>
      {row.type === "loading" ? (
        <>
          <LoaderCircle className="spin" size={13} aria-hidden="true" />
          <span className="tree-status-text">Loading <bdi><ShownName text={name} /></bdi>…</span>
        </>
      ) : (
        <span className="tree-empty">Empty folder</span>
      )}
    </div>
  );
}
