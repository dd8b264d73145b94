import { useCallback, useLayoutEffect, useRef } from "react";
import { focus_is_idle } from "../shared/focusable";
import type { BrowseResult, NodeInfo } from "../shared/records";

// Where the first item of a folder is, by the part of the panel a folder was opened from.
const FIRST_TILE = ".treemap .map-tile:not([tabindex='-1'])";
const FIRST_ROW = ".item-list .name-button";
const FIRST_ITEM = {
  map: FIRST_TILE,
  list: FIRST_ROW,
  // The breadcrumb and the legend: the first item in the panel, a tile in the map view, else a row.
  other: `${FIRST_TILE}, ${FIRST_ROW}`,
} as const;
// The folder's own name in the breadcrumb stands for a folder that has no item to focus.
const FOLDER_NAME = ".breadcrumb-current";

type Origin = keyof typeof FIRST_ITEM;

interface PendingFocus {
  folderId: number;
  origin: Origin;
  // The result shown when the folder was opened; the focus moves with the first answer after it.
  shownBefore: BrowseResult | null;
}

function origin_of(active: Element | null): Origin {
  if (active?.closest(".item-list")) return "list";
  return active?.closest(".treemap") ? "map" : "other";
}

// Opening a folder replaces the rows and tiles, and with them the control that was pressed. The panel holds the
// focus until the folder's answer is shown, then the first item of the new folder gets it, in the part of the
// panel it was opened from (the list, the map, or the first of them for the breadcrumb and the legend); an empty
// folder gives it to its name in the breadcrumb. A person who moved the focus meanwhile keeps it where it is.
export function use_folder_focus(result: BrowseResult | null, openItem: (node: NodeInfo) => void) {
  const panel = useRef<HTMLElement>(null);
  const pending = useRef<PendingFocus | null>(null);

  useLayoutEffect(() => {
    const waiting = pending.current;
    if (waiting === null || result === null || result === waiting.shownBefore) return;
    if (result.node.id !== waiting.folderId) return;
    pending.current = null;
    const element = panel.current;
    if (element === null || !focus_is_idle(element)) return;
    const target = element.querySelector<HTMLElement>(FIRST_ITEM[waiting.origin]) ?? element.querySelector(FOLDER_NAME);
    target?.focus();
  }, [result]);

  // Stable, like the handler it wraps: the memoised rows and tiles must not all redraw on every hover.
  const shown = useRef(result);
  shown.current = result;
  const open = useCallback(
    (node: NodeInfo) => {
      const element = panel.current;
      const active = document.activeElement;
      const placing = node.kind === "directory" && element !== null && (element.contains(active) || focus_is_idle(null));
      if (placing) {
        pending.current = { folderId: node.id, origin: origin_of(active), shownBefore: shown.current };
        element.focus({ preventScroll: true });
      }
      openItem(node);
    },
    [openItem],
  );

  return { panel, open };
}
