import { memo } from "react";
import ChevronRight from "lucide-react/icons/chevron-right";
import File from "lucide-react/icons/file";
import Folder from "lucide-react/icons/folder";
import type { SizeMetric } from "../shared/choices";
import { format_size } from "../shared/format_size";
import type { NodeInfo } from "../shared/records";
import { color_for_name } from "../shared/tile_colors";
import { MeasureDot } from "../shared/MeasureDot";
import { metric_bytes } from "../shared/metric_bytes";
import { ShownName } from "../shared/ShownName";
import { spoken_name } from "../shared/shown_name";
import { share_cell } from "./explorer_view";

export interface ItemRowProps {
  node: NodeInfo;
  metric: SizeMetric;
  highlighted: boolean;
  inSearch: boolean;
  running: boolean;
  referenceTotal: number;
  shareUnavailable: boolean;
  onHover: (id: number | null) => void;
  onOpen: (node: NodeInfo) => void;
}

// Memoised: hovering re-renders the explorer, and only the rows or tiles whose highlight changes need drawing.
export const ItemRow = memo(function ItemRow(props: ItemRowProps) {
  const { node, metric, inSearch, running } = props;
  const folder = node.kind === "directory";
  const bytes = metric_bytes(node, metric);
  const share = share_cell(bytes, props.referenceTotal, props.shareUnavailable);
  const colour = color_for_name(node.name);
  return (
    <tr
      className={props.highlighted ? "is-highlighted" : undefined}
      onMouseEnter={() => props.onHover(node.id)}
      onMouseLeave={() => props.onHover(null)}
    >
      <td className="name-cell">
        <button
          type="button"
          className={inSearch ? "name-button with-path" : "name-button"}
          data-focus-key={`row:${node.id}`}
          onClick={() => props.onOpen(node)}
        >
          {folder ? (
            <Folder className="item-icon" size={16} style={{ color: colour }} aria-hidden="true" />
          ) : (
            <File className="item-icon file-icon" size={16} aria-hidden="true" />
          )}
          <span className="item-copy">
            <span className="item-name"><ShownName text={node.name} /></span>
            {inSearch && <span className="item-path"><ShownName text={node.path} /></span>}
          </span>
          {node.shared && (
            <span className="linked-label" title="Shares its underlying data with another hard link">
              linked
            </span>
          )}
          {!node.complete && <MeasureDot running={running} />}
        </button>
      </td>
      <td className="size-cell tabular">{format_size(bytes)}</td>
      <td className="share-cell">
        <span className="share-bar-track">
          <span className="share-bar" style={{ width: `${share.barWidth}%`, background: colour }} />
        </span>
        <span className="share-text tabular">{share.text}</span>
      </td>
      <td className="count-cell tabular">{folder ? node.files.toLocaleString() : "—"}</td>
      <td className="open-cell">
        {folder && (
          <button
            type="button"
            className="icon-button"
            data-focus-key={`row-open:${node.id}`}
            aria-label={`Open ${spoken_name(node.name)}`}
            onClick={() => props.onOpen(node)}
          >
            <ChevronRight size={15} aria-hidden="true" />
          </button>
        )}
      </td>
    </tr>
  );
});
