import ChevronRight from "lucide-react/icons/chevron-right";
import File from "lucide-react/icons/file";
import Folder from "lucide-react/icons/folder";
import FolderOpen from "lucide-react/icons/folder-open";
import { memo, useCallback, type MouseEvent } from "react";
import { MeasureDot, measure_text } from "../shared/MeasureDot";
import { metric_bytes } from "../shared/metric_bytes";
import type { SizeMetric } from "../shared/choices";
import { format_size } from "../shared/format_size";
import type { NodeInfo } from "../shared/records";
import { shown_name, spoken_name } from "../shared/shown_name";
import { ShownName } from "../shared/ShownName";
import { color_for_name } from "../shared/tile_colors";
import { share_of_parent } from "./share_of_parent";
import type { SiblingPosition } from "./sibling_positions";
import { is_folder, type NodeRow } from "./tree_types";

// What a row does, the same object for every row and every render: a row draws anew only when what it shows
// changes.
export interface TreeRowActions {
  register: (id: number, element: HTMLDivElement | null) => void;
  select: (node: NodeInfo) => void;
  open: (node: NodeInfo) => void;
  toggle: (node: NodeInfo) => void;
}

export interface TreeNodeRowProps {
  row: NodeRow;
  position: SiblingPosition | undefined;
  metric: SizeMetric;
  running: boolean;
  current: boolean;
  // Takes the Tab stop: the current entry, unless an action line is current.
  tabbable: boolean;
  actions: TreeRowActions;
}

function NodeIcon({ node, expanded }: { node: NodeInfo; expanded: boolean }) {
  if (!is_folder(node)) return <File className="tree-icon" size={15} aria-hidden="true" />;
  const Icon = expanded ? FolderOpen : Folder;
  return <Icon className="tree-icon" size={15} color={color_for_name(node.name)} aria-hidden="true" />;
}

function NameCell({ row, running, onToggle }: Pick<TreeNodeRowProps, "row" | "running"> & { onToggle: (node: NodeInfo) => void }) {
  const { node, depth, expanded } = row;
  const toggle = (event: MouseEvent) => {
    // The chevron toggles on its own; the row's click would toggle a second time.
    event.stopPropagation();
    onToggle(node);
  };
  return (
    <span className="tree-name-cell">
      {Array.from({ length: depth }, (_, level) => (
        <span key={level} className="tree-guide" aria-hidden="true" />
      ))}
      {is_folder(node) ? (
        <span className={expanded ? "tree-chevron is-expanded" : "tree-chevron"} aria-hidden="true" onClick={toggle}>
          <ChevronRight size={14} />
        </span>
      ) : (
        <span className="tree-chevron-spacer" aria-hidden="true" />
      )}
      <NodeIcon node={node} expanded={expanded} />
      <span className="tree-name"><ShownName text={node.name} /></span>
      {node.shared && (
        <span className="linked-label" title="Shares its underlying data with another hard link">
          linked
        </span>
      )}
      {!node.complete && <MeasureDot running={running} />}
    </span>
  );
}

function same_row(a: TreeNodeRowProps, b: TreeNodeRowProps): boolean {
  return (
    a.row.node === b.row.node &&
    a.row.parent === b.row.parent &&
    a.row.depth === b.row.depth &&
    a.row.expanded === b.row.expanded &&
    a.position?.posInSet === b.position?.posInSet &&
    a.position?.setSize === b.position?.setSize &&
    a.metric === b.metric &&
    a.running === b.running &&
    a.current === b.current &&
    a.tabbable === b.tabbable &&
    a.actions === b.actions
  );
}

// One entry of the tree: a treeitem whose keyboard handling lives on the grid around it.
export const TreeNodeRow = memo(function TreeNodeRow(props: TreeNodeRowProps) {
  const { row, position, metric, running, current, tabbable, actions } = props;
  const { node, parent, depth, expanded } = row;
  const folder = is_folder(node);
  const size = metric_bytes(node, metric);
  const share = share_of_parent(size, parent === null ? null : metric_bytes(parent, metric));
  // The row's own name stands for its cells, so it carries the dot's name too, as a list row's content does.
  const label = node.complete ? spoken_name(node.name) : `${spoken_name(node.name)} ${measure_text(running)}`;
  const rowRef = useCallback((element: HTMLDivElement | null) => actions.register(node.id, element), [actions, node.id]);
  const select_and_toggle = (target: NodeInfo) => {
    actions.select(target);
    actions.toggle(target);
  };
  return (
    <div
      ref={rowRef}
      role="treeitem"
      aria-label={label}
      aria-level={depth + 1}
      aria-setsize={position?.setSize}
      aria-posinset={position?.posInSet}
      aria-expanded={folder ? expanded : undefined}
      aria-selected={current}
      tabIndex={tabbable ? 0 : -1}
      data-focus-key={`node:${node.id}`}
      className={current ? "tree-row is-selected" : "tree-row"}
      title={shown_name(node.path)}
      onFocus={() => actions.select(node)}
      onClick={() => (folder ? select_and_toggle(node) : (actions.select(node), actions.open(node)))}
    >
      <NameCell row={row} running={running} onToggle={select_and_toggle} />
      <span className="tree-size">{format_size(size)}</span>
      <span className="tree-share">
        <span className="tree-share-track">
          <span
            className="tree-share-bar"
            style={{ width: `${share.sharePercent}%`, background: color_for_name(node.name) }}
          />
        </span>
        <span className="tree-share-text">{share.shareText}</span>
      </span>
      <span className="tree-files">{folder ? node.files.toLocaleString() : "—"}</span>
      <span className="tree-status-cell" />
    </div>
  );
}, same_row);
