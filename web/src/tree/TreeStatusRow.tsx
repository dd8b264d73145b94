import LoaderCircle from "lucide-react/icons/loader-circle";
import TriangleAlert from "lucide-react/icons/triangle-alert";
import { isolate } from "../shared/isolate";
import type { NodeInfo } from "../shared/records";
import { line_key } from "./status_line_successor";
import type { TreeRow } from "./tree_types";

type StatusLine = Exclude<TreeRow, { type: "node" }>;

export interface TreeStatusRowProps {
  row: StatusLine;
  // The folder's children loaded when the line was drawn: the first new one takes the place of a line that goes.
  loadedCount: number;
  onShowMore: (parent: NodeInfo) => void;
  onRetry: (parent: NodeInfo) => void;
}

function StatusContent({ row, onShowMore, onRetry }: TreeStatusRowProps) {
  const name = row.parentNode.name;
  switch (row.type) {
    case "pagination":
      return (
        <>
          <button
            type="button"
            className="button small tree-more-button"
            data-focus-key={line_key("more", row.parentNode.id)}
            aria-label={`Show more in ${name}`}
            title={`Show more in ${isolate(name)}`}
            disabled={row.loading}
            onClick={() => onShowMore(row.parentNode)}
          >
            {row.loading && <LoaderCircle className="spin" size={12} aria-hidden="true" />}
            <span className="tree-status-text">
              Show more in <bdi>{name}</bdi>
            </span>
          </button>
          <span className="tree-count-badge">
            {row.loadedCount.toLocaleString()} of {row.totalCount.toLocaleString()}
          </span>
        </>
      );
    case "loading":
      return (
        <>
          <LoaderCircle className="spin" size={13} aria-hidden="true" />
          <span className="tree-status-text">Loading {name}…</span>
        </>
      );
    case "empty":
      return <span className="tree-empty">Empty folder</span>;
    case "error":
      return (
        <>
          <TriangleAlert size={13} color="#d6a26d" aria-hidden="true" />
          <span className="tree-error-text">{row.error}</span>
          <button
            type="button"
            className="button small tree-retry-button"
            data-focus-key={line_key("retry", row.parentNode.id)}
            aria-label={`Retry loading ${name}`}
            onClick={() => onRetry(row.parentNode)}
          >
            Retry
          </button>
        </>
      );
  }
}

// A line about a folder's children rather than an entry: indented under its folder, outside the tree's roles.
export function TreeStatusRow(props: TreeStatusRowProps) {
  return (
    <div
      role="none"
      className="tree-status-row"
      data-loaded-count={props.loadedCount}
      style={{ paddingLeft: 16 + 18 * props.row.depth }}
    >
      <StatusContent {...props} />
    </div>
  );
}
