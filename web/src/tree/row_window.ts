// Which of the tree's lines are in the document: those on screen, a margin around them, and the lines that must
// stay (the one that takes the Tab stop). The lines left out are stood in for by gaps of their height, so the
// scroll height, the scroll bar and every shown line's place are what they would be with all of them drawn.

export type WindowPart = { kind: "line"; index: number } | { kind: "gap"; from: number; height: number };

// The top of every line and, last, the bottom of the last: tops[i] .. tops[i + 1] is line i.
export function line_tops(heights: readonly number[]): number[] {
  const tops = [0];
  for (const height of heights) tops.push(tops[tops.length - 1] + height);
  return tops;
}

// The first line whose bottom lies below `y`, or the last line.
function line_at(tops: readonly number[], y: number): number {
  let low = 0;
  let high = tops.length - 2;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (tops[middle + 1] <= y) low = middle + 1;
    else high = middle;
  }
  return low;
}

export interface WindowView {
  // The lines' offset from the top of the scrolled content, and the height that shows them.
  top: number;
  height: number;
  // Lines drawn beyond each edge, so that a short scroll shows lines already drawn.
  margin: number;
}

// The parts to draw, in order. A view of no height (not laid out, as in a test's document) draws every line.
export function window_parts(tops: readonly number[], view: WindowView, kept: readonly number[]): WindowPart[] {
  const count = tops.length - 1;
  if (count <= 0) return [];
  let first = 0;
  let last = count - 1;
  if (view.height > 0) {
    first = Math.max(0, line_at(tops, Math.max(0, view.top)) - view.margin);
    const bottom = view.top + view.height;
    // A line that starts at the view's bottom edge is not in it.
    const lastSeen = line_at(tops, bottom);
    last = Math.min(count - 1, (tops[lastSeen] >= bottom && lastSeen > 0 ? lastSeen - 1 : lastSeen) + view.margin);
  }
  const shown = new Set<number>();
  for (let index = first; index <= last; index += 1) shown.add(index);
  for (const index of kept) if (index >= 0 && index < count) shown.add(index);
  const parts: WindowPart[] = [];
  let next = 0;
  for (const index of [...shown].sort((a, b) => a - b)) {
    if (index > next) parts.push({ kind: "gap", from: next, height: tops[index] - tops[next] });
    parts.push({ kind: "line", index });
    next = index + 1;
  }
  if (next < count) parts.push({ kind: "gap", from: next, height: tops[count] - tops[next] });
  return parts;
}
