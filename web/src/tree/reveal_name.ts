// The focused row's name brought into the tree's view sideways: a row is as wide as the grid, so focusing it shows
// its left edge, while the name of a row deep in a branch starts far to the right of that.

// Room kept before the name for its chevron and icon, and after it.
const LEAD_PX = 48;
const TRAIL_PX = 16;

// The scroll position that shows the span [start, end) of the content (in content pixels) in a view `width` wide
// now scrolled to `left`: unchanged when it is shown already; otherwise the least move that shows it, its start
// first when it is wider than the view.
export function scroll_left_showing(left: number, width: number, start: number, end: number): number {
  const from = Math.max(0, start - LEAD_PX);
  const to = end + TRAIL_PX;
  if (from >= left && to <= left + width) return left;
  if (from < left || to - from > width) return from;
  return to - width;
}

// Scrolls the tree's view sideways to the name of the row that took the focus.
export function reveal_name(row: Element): void {
  const scroll = row.closest<HTMLElement>(".tree-scroll");
  const name = row.querySelector(".tree-name");
  if (scroll === null || name === null) return;
  const view = scroll.getBoundingClientRect();
  const box = name.getBoundingClientRect();
  const start = box.left - view.left + scroll.scrollLeft;
  const next = scroll_left_showing(scroll.scrollLeft, scroll.clientWidth, start, start + box.width);
  if (next !== scroll.scrollLeft) scroll.scrollLeft = next;
}
