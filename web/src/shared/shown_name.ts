// A name or path from the scanned system, as the page shows it. Its direction controls are drawn as visible
// marks, never obeyed: obeyed, "invoice\u202Egpj.exe" reads as "invoiceexe.jpg", and "rtl\u202Edir/f\u202Eabc" as
// another folder layout. Each path component is isolated where right-to-left letters could otherwise run
// across a separator. Only what is shown changes: copies, exports and what is sent to the backend keep the name.

export interface DirectionMark {
  // Shown in place of the control.
  mark: string;
  // What a screen reader says in its place.
  spoken: string;
}

const CONTROLS: ReadonlyMap<string, DirectionMark> = new Map(
  (
    [
      ["\u202A", "LRE", "left-to-right embedding"],
      ["\u202B", "RLE", "right-to-left embedding"],
      ["\u202C", "PDF", "pop directional formatting"],
      ["\u202D", "LRO", "left-to-right override"],
      ["\u202E", "RLO", "right-to-left override"],
      ["\u2066", "LRI", "left-to-right isolate"],
      ["\u2067", "RLI", "right-to-left isolate"],
      ["\u2068", "FSI", "first strong isolate"],
      ["\u2069", "PDI", "pop directional isolate"],
      ["\u200E", "LRM", "left-to-right mark"],
      ["\u200F", "RLM", "right-to-left mark"],
      ["\u061C", "ALM", "Arabic letter mark"],
    ] as const
  ).map(([control, abbreviation, spoken]) => [control, { mark: `⟨${abbreviation}⟩`, spoken }]),
);

const CONTROL_PATTERN = /[\u202A-\u202E\u2066-\u2069\u200E\u200F\u061C]/;

// The blocks whose letters and digits are right-to-left or Arabic numbers (less the Arabic letter mark, which
// is drawn as a mark): only these can reorder text that holds no direction control, so a path without them
// needs no isolation.
const RIGHT_TO_LEFT = /[\u0590-\u061B\u061D-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFF\u{10800}-\u{10FFF}\u{1E800}-\u{1EFFF}]/u;

// Both separators: a Windows path uses either, and a Linux name holding a backslash loses nothing by it.
const SEPARATOR = /([\\/])/;

export type ShownPart = string | DirectionMark;

// The text as runs of plain text and marks; no run is empty and no two plain runs touch.
export function shown_parts(text: string): ShownPart[] {
  if (!CONTROL_PATTERN.test(text)) return text === "" ? [] : [text];
  const parts: ShownPart[] = [];
  let run = "";
  for (const char of text) {
    const mark = CONTROLS.get(char);
    if (mark === undefined) {
      run += char;
      continue;
    }
    if (run !== "") parts.push(run);
    run = "";
    parts.push(mark);
  }
  if (run !== "") parts.push(run);
  return parts;
}

// Whether right-to-left letters could reorder the text's components: without them it reads as it stands.
export function can_reorder(text: string): boolean {
  return RIGHT_TO_LEFT.test(text);
}

// The components at even places, the separators between them at odd places.
export function path_pieces(text: string): string[] {
  return text.split(SEPARATOR);
}

// A free text that may quote a name (a backend's error): marks only, since its separators are not a path's.
export function shown_text(text: string): string {
  return shown_parts(text)
    .map((part) => (typeof part === "string" ? part : part.mark))
    .join("");
}

// A name or path inside a text the page builds (a tooltip, a line around it): marked, and where it could
// reorder, each component in a first-strong isolate of its own, which also keeps it from the text around it.
export function shown_name(text: string): string {
  if (!can_reorder(text)) return shown_text(text);
  return path_pieces(text)
    .map((piece, place) => (place % 2 === 1 || piece === "" ? piece : `\u2068${shown_text(piece)}\u2069`))
    .join("");
}

// A name or path in an accessible name: each mark said in words, set apart by spaces.
export function spoken_name(text: string): string {
  return shown_parts(text)
    .map((part) => (typeof part === "string" ? part : part.spoken))
    .join(" ");
}
