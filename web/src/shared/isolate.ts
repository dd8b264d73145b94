// A name or path from the scanned system inside a text the page builds (a tooltip): wrapped in a first-strong
// isolate, so that direction controls in it cannot reorder the rest of the text. Shown text is isolated by the
// style sheet or by <bdi> instead; what is copied or exported stays the name itself.
export function isolate(text: string): string {
  return `\u2068${text}\u2069`;
}
