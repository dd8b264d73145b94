import { PAGE_SIZE } from "../app/app_state";
import { first_item_of_kind, WAIT, type Successor } from "../shared/focus_handoff";
import { use_focus_region } from "../shared/use_focus_region";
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

// "Previous" and "Next 200" are disabled while their page loads, which takes the focus off them. The bar holds it
// meanwhile, and the pressed button (or the other one, once the pressed one has nowhere more to go) gets it back
// when the page is shown, unless the person has moved on.
function next_page_control(loading: boolean): Successor {
  return (_lost, bar) => (loading ? WAIT : first_item_of_kind(bar, "page"));
}

export function PagingBar({ offset, resultOffset, shown, total, loading, onOffset }: PagingBarProps) {
  const region = use_focus_region<HTMLDivElement>(next_page_control(loading));
  if (total <= PAGE_SIZE) return null;
  return (
    <div ref={region} className="paging-bar" tabIndex={-1}>
      <span className="tabular">Items {item_range_text(resultOffset, shown, total)}</span>
      <span className="paging-buttons">
        <button
          type="button"
          className="button small"
          data-focus-key="page:previous"
          disabled={loading || offset === 0}
          onClick={() => onOffset(Math.max(0, offset - PAGE_SIZE))}
        >
          Previous
        </button>
        <button
          type="button"
          className="button small"
          data-focus-key="page:next"
          disabled={loading || offset + shown >= total}
          onClick={() => onOffset(offset + PAGE_SIZE)}
        >
          Next 200
        </button>
      </span>
    </div>
  );
}
