import { useEffect, useRef } from "react";
import { PAGE_SIZE } from "../app/app_state";
import { focus_is_idle } from "../shared/focusable";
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
function use_paging_focus(resultOffset: number, loading: boolean) {
  const bar = useRef<HTMLDivElement>(null);
  const pending = useRef<{ offset: number; button: "previous" | "next" } | null>(null);
  useEffect(() => {
    const waiting = pending.current;
    const element = bar.current;
    if (waiting === null || loading || resultOffset !== waiting.offset) return;
    pending.current = null;
    if (element === null || !focus_is_idle(element)) return;
    const buttons = Array.from(element.querySelectorAll<HTMLButtonElement>("button:not([disabled])"));
    const pressed = buttons.find((button) => button.dataset.page === waiting.button);
    (pressed ?? buttons[0])?.focus();
  }, [resultOffset, loading]);
  const press = (offset: number, button: "previous" | "next") => {
    if (bar.current?.contains(document.activeElement)) bar.current.focus({ preventScroll: true });
    pending.current = { offset, button };
  };
  return { bar, press };
}

export function PagingBar({ offset, resultOffset, shown, total, loading, onOffset }: PagingBarProps) {
  const focus = use_paging_focus(resultOffset, loading);
  if (total <= PAGE_SIZE) return null;
  const go = (next: number, button: "previous" | "next") => {
    focus.press(next, button);
    onOffset(next);
  };
  return (
    <div ref={focus.bar} className="paging-bar" tabIndex={-1}>
      <span className="tabular">Items {item_range_text(resultOffset, shown, total)}</span>
      <span className="paging-buttons">
        <button
          type="button"
          className="button small"
          data-page="previous"
          disabled={loading || offset === 0}
          onClick={() => go(Math.max(0, offset - PAGE_SIZE), "previous")}
        >
          Previous
        </button>
        <button
          type="button"
          className="button small"
          data-page="next"
          disabled={loading || offset + shown >= total}
          onClick={() => go(offset + PAGE_SIZE, "next")}
        >
          Next 200
        </button>
      </span>
    </div>
  );
}
