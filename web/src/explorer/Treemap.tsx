import MapIcon from "lucide-react/icons/map";
import { useMemo, useRef } from "react";
import type { SizeMetric } from "../shared/choices";
import type { NodeInfo } from "../shared/records";
import { to_byte_count } from "../shared/to_byte_count";
import { metric_bytes } from "../shared/metric_bytes";
import { layout_treemap } from "./layout_treemap";
import { TreemapTile } from "./TreemapTile";
import { use_content_size } from "./use_content_size";

const INITIAL_SIZE = { width: 800, height: 360 };

export interface TreemapProps {
  nodes: NodeInfo[];
  metric: SizeMetric;
  hovered: number | null;
  onHover: (id: number | null) => void;
  onOpen: (node: NodeInfo) => void;
  running: boolean;
}

function empty_texts(running: boolean, metric: SizeMetric): [string, string] {
  if (running) return ["Mapping your space…", "Folders appear as the scan discovers them."];
  if (metric === "allocated") {
    return ["No sized items to display", "Allocated size is unavailable or zero for these items."];
  }
  return ["No sized items to display", "This folder is empty, inaccessible, or its items are filtered out."];
}

export function Treemap({ nodes, metric, hovered, onHover, onOpen, running }: TreemapProps) {
  const mapRef = useRef<HTMLDivElement>(null);
  const { width, height } = use_content_size(mapRef, INITIAL_SIZE);
  // Null and zero sizes take no area.
  const tiles = useMemo(() => {
    const items = nodes.map((node) => ({ value: to_byte_count(metric_bytes(node, metric)), data: node }));
    return layout_treemap(items, width, height);
  }, [nodes, metric, width, height]);
  const [title, line] = empty_texts(running, metric);
  return (
    <div className="treemap" ref={mapRef} role="group" aria-label="Storage treemap">
      {tiles.map((tile) => (
        <TreemapTile
          key={tile.data.id}
          tile={tile}
          metric={metric}
          hovered={tile.data.id === hovered}
          running={running}
          onHover={onHover}
          onOpen={onOpen}
        />
      ))}
      {tiles.length === 0 && (
        <div className="treemap-empty">
          <MapIcon size={22} aria-hidden="true" />
          <strong>{title}</strong>
          <span>{line}</span>
        </div>
      )}
    </div>
  );
}
