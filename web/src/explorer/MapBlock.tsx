import type { SizeMetric } from "../shared/choices";
import { format_size } from "../shared/format_size";
import type { NodeInfo } from "../shared/records";
import { color_for_name } from "../shared/tile_colors";
import { ShownName } from "../shared/ShownName";
import { item_range_text, type ExplorerView } from "./explorer_view";
import { Treemap } from "./Treemap";

export interface MapBlockProps {
  view: ExplorerView;
  metric: SizeMetric;
  hovered: number | null;
  loading: boolean;
  resultOffset: number;
  totalChildren: number;
  onHover: (id: number | null) => void;
  onOpen: (node: NodeInfo) => void;
}

export function MapBlock(props: MapBlockProps) {
  const { view, metric, hovered, loading, resultOffset, totalChildren, onHover, onOpen } = props;
  const line =
    metric === "allocated" && view.unavailableCount > 0
      ? `${format_size(view.knownSum)} known · ${view.unavailableCount} items unavailable`
      : "The bigger the block, the more space it takes.";
  const shown = view.children.length;
  return (
    <div className="map-block">
      <div className="map-heading">
        <div>
          <h2>A bigger picture</h2>
          <p className="map-line">{line}</p>
        </div>
        <span className="map-hint">Click a folder to explore</span>
      </div>
      <div className={loading ? "map-wrapper is-loading" : "map-wrapper"}>
        <Treemap
          nodes={view.children}
          metric={metric}
          hovered={hovered}
          onHover={onHover}
          onOpen={onOpen}
          running={view.running}
        />
      </div>
      <div className="legend">
        <div className="legend-entries">
          {view.legendEntries.map((node) => (
            <button
              key={node.id}
              type="button"
              className="legend-entry"
              data-focus-key={`legend:${node.id}`}
              onMouseEnter={() => onHover(node.id)}
              onMouseLeave={() => onHover(null)}
              onClick={() => onOpen(node)}
            >
              <span className="legend-swatch" style={{ background: color_for_name(node.name) }} aria-hidden="true" />
              <span className="legend-name"><ShownName text={node.name} /></span>
            </button>
          ))}
        </div>
        <span className="legend-range">
          {totalChildren > shown ? `Map: items ${item_range_text(resultOffset, shown, totalChildren)}` : "Current folder"}
        </span>
      </div>
    </div>
  );
}
