import { PAGE_SIZE } from "../app/app_state";
import { item_range_text } from "./explorer_view";

export interface PagingBarProps {
  offset: number;
  // Where the rows shown start: a page asked for is not shown until its answer comes.
  resultOffset: number;
  shown: number;
  total: number;
  loading: boolean;
  onOffset: (offset: number) => void;
}

export function PagingBar({ offset, resultOffset, shown, total, loading, onOffset }: PagingBarProps) {
  if (total <= PAGE_SIZE) return null;
  return (
    <div className="paging-bar">
      <span className="tabular">Items {item_range_text(resultOffset, shown, total)}</span>
      <span className="paging-buttons">
        <button
          type="button"
          className="button small"
          disabled={loading || offset === 0}
          onClick={() => onOffset(Math.max(0, offset - PAGE_SIZE))}
        >
          Previous
        </button>
        <button
          type="button"
          className="button small"
          disabled={loading || offset + shown >= total}
          onClick={() => onOffset(offset + PAGE_SIZE)}
        >
          Next 200
        </button>
      </span>
    </div>
  );
}
