// A name or path from the scanned system inside a text the page builds (a tooltip): wrapped in a first-strong
// isolate, so that direction controls in it cannot reorder the rest of the text. Shown text is isolated by the
// style sheet or by <bdi> instead; what is copied or exported stays the name itself.
//
// The wrapper holds only when the name's own isolates are balanced: a stray PDI in the name would close the
// wrapper early and let a following override reach the page's text, and an isolate the name leaves open
// would take the wrapper's closing PDI for its own. Embeddings and overrides need no care: the closing PDI
// ends every one opened inside the isolate.
const ISOLATE_OPENERS = new Set(["\u2066", "\u2067", "\u2068"]);
const POP_DIRECTIONAL_ISOLATE = "\u2069";

export function isolate(text: string): string {
  let open = 0;
  let inner = "";
  for (const char of text) {
    if (ISOLATE_OPENERS.has(char)) {
      open += 1;
    } else if (char === POP_DIRECTIONAL_ISOLATE) {
      if (open === 0) continue; // it would close the wrapper; unseen, so dropping it changes no glyph
      open -= 1;
    }
    inner += char;
  }
  return `\u2068${inner}${POP_DIRECTIONAL_ISOLATE.repeat(open)}\u2069`;
}
