import { memo } from "react";
import ArrowUpRight from "lucide-react/icons/arrow-up-right";
import File from "lucide-react/icons/file";
import Folder from "lucide-react/icons/folder";
import type { SizeMetric } from "../shared/choices";
import { format_size } from "../shared/format_size";
import { shown_name, spoken_name } from "../shared/shown_name";
import { ShownName } from "../shared/ShownName";
import type { NodeInfo } from "../shared/records";
import { color_for_name } from "../shared/tile_colors";
import { metric_bytes } from "../shared/metric_bytes";
import type { MapTile } from "./layout_treemap";

// Taken on the layout rectangle, before the inset.
const SMALL_WIDTH = 95;
const SMALL_HEIGHT = 66;
const TINY_WIDTH = 46;
const TINY_HEIGHT = 31;
const DETAIL_MIN_HEIGHT = 110;
const INSET = 2;
// A tile drawn less than a pixel wide or high cannot show its focus; the list still reaches its item.
const MIN_FOCUSABLE_SIDE = 1;

function detail_text(node: NodeInfo, running: boolean): string {
  const base = node.kind === "directory" ? `${node.files.toLocaleString()} files` : "File";
  if (node.complete) return base;
  return `${base}${running ? " · counting" : " · partial"}`;
}

function tooltip(node: NodeInfo, sizeText: string, running: boolean): string {
  const base = `${shown_name(node.name)} · ${sizeText}`;
  if (node.complete) return base;
  return `${base}${running ? " · still scanning" : " · incomplete measurement"}`;
}

export interface TreemapTileProps {
  tile: MapTile<NodeInfo>;
  metric: SizeMetric;
  hovered: boolean;
  running: boolean;
  onHover: (id: number | null) => void;
  onOpen: (node: NodeInfo) => void;
}

// Memoised: hovering re-renders the explorer, and only the rows or tiles whose highlight changes need drawing.
export const TreemapTile = memo(function TreemapTile(props: TreemapTileProps) {
  const { tile, metric, hovered, running, onHover, onOpen } = props;
  const node = tile.data;
  const folder = node.kind === "directory";
  const small = tile.width < SMALL_WIDTH || tile.height < SMALL_HEIGHT;
  const tiny = tile.width < TINY_WIDTH || tile.height < TINY_HEIGHT;
  const sizeText = format_size(metric_bytes(node, metric));
  const classes = ["map-tile", hovered && "is-hovered", small && "small", tiny && "tiny"].filter(Boolean).join(" ");
  const NameIcon = folder ? Folder : File;
  const drawnWidth = Math.max(0, tile.width - 2 * INSET);
  const drawnHeight = Math.max(0, tile.height - 2 * INSET);
  const visible = drawnWidth >= MIN_FOCUSABLE_SIDE && drawnHeight >= MIN_FOCUSABLE_SIDE;
  return (
    <button
      type="button"
      className={classes}
      style={{
        left: tile.x + INSET,
        top: tile.y + INSET,
        width: drawnWidth,
        height: drawnHeight,
        backgroundColor: color_for_name(node.name),
      }}
      tabIndex={visible ? undefined : -1}
      data-focus-key={`tile:${node.id}`}
      title={tooltip(node, sizeText, running)}
      aria-label={`${folder ? "Open folder" : "Select file"} ${spoken_name(node.name)}, ${sizeText}`}
      onMouseEnter={() => onHover(node.id)}
      onFocus={() => onHover(node.id)}
      onMouseLeave={() => onHover(null)}
      onBlur={() => onHover(null)}
      onClick={() => onOpen(node)}
    >
      <span className="tile-name">
        {!small && <NameIcon size={14} aria-hidden="true" />}
        <span className="tile-name-text"><ShownName text={node.name} /></span>
      </span>
      <span className="tile-size tabular">{sizeText}</span>
      {folder && !small && <ArrowUpRight className="tile-arrow" size={16} aria-hidden="true" />}
      {!small && tile.height > DETAIL_MIN_HEIGHT && <span className="tile-detail">{detail_text(node, running)}</span>}
    </button>
  );
});
