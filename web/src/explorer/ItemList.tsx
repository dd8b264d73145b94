import ArrowDown from "lucide-react/icons/arrow-down";
import type { SizeMetric } from "../shared/choices";
import type { NodeInfo } from "../shared/records";
import type { ExplorerView } from "./explorer_view";
import { ItemRow } from "./ItemRow";

export interface ItemListProps {
  view: ExplorerView;
  metric: SizeMetric;
  hoveredId: number | null;
  selectedId: number | null;
  onHover: (id: number | null) => void;
  onOpen: (node: NodeInfo) => void;
}

export function ItemList({ view, metric, hoveredId, selectedId, onHover, onOpen }: ItemListProps) {
  return (
    <div className="item-list">
      <table className="item-table">
        <colgroup>
          <col className="col-name" />
          <col className="col-size" />
          <col className="col-share" />
          <col className="col-count" />
          <col className="col-open" />
        </colgroup>
        <thead>
          <tr>
            <th scope="col">Name</th>
            <th scope="col">
              {metric === "logical" ? "File size" : "On disk"}
              <ArrowDown size={11} aria-hidden="true" />
            </th>
            <th scope="col">{view.searchActive ? "Of this scan" : "Of this folder"}</th>
            <th scope="col">Files</th>
            <th scope="col">
              <span className="visually-hidden">Open</span>
            </th>
          </tr>
        </thead>
        <tbody>
          {view.children.map((node) => (
            <ItemRow
              key={node.id}
              node={node}
              metric={metric}
              highlighted={node.id === hoveredId || node.id === selectedId}
              inSearch={view.searchActive}
              running={view.running}
              referenceTotal={view.referenceTotal}
              shareUnavailable={view.shareUnavailable}
              onHover={onHover}
              onOpen={onOpen}
            />
          ))}
        </tbody>
      </table>
    </div>
  );
}
