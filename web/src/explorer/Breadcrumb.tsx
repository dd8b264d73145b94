import ChevronRight from "lucide-react/icons/chevron-right";
import House from "lucide-react/icons/house";
import { useEffect, useState } from "react";
import { focus_is_idle, item_with_key } from "../shared/focus_handoff";
import type { BrowseResult, NodeInfo, ScanInfo } from "../shared/records";
import { shown_name } from "../shared/shown_name";
import { ShownName } from "../shared/ShownName";
import { use_hidden_ancestors } from "./hidden_ancestors";

// The folder's own name stands for a folder that has no item to take the focus.
export const CURRENT_FOLDER_KEY = "crumb:current";

// A deep folder's trail: the root, an ellipsis, then this many of its nearest ancestors, as the backend answers
// for a deep folder. Drawing every ancestor froze the page for a folder tens of thousands of levels down.
const NEAREST_SHOWN = 8;

interface Trail {
  head: NodeInfo[];
  gap: boolean;
  nearest: NodeInfo[];
}

// The ancestors come root first; a gap after the root shows where the answer left folders out. `revealed` are
// the ancestors the person asked to see above the nearest ones, root first.
export function breadcrumb_trail(ancestors: readonly NodeInfo[], revealed: readonly NodeInfo[] = []): Trail {
  const [root, next] = ancestors;
  const gap = next !== undefined && next.parentId !== root.id;
  if (!gap && ancestors.length <= NEAREST_SHOWN + 1) return { head: [...ancestors], gap: false, nearest: [] };
  const nearest = [...revealed, ...ancestors.slice(Math.max(1, ancestors.length - NEAREST_SHOWN))];
  return { head: [root], gap: nearest[0].parentId !== root.id, nearest };
}

export interface BreadcrumbProps {
  record: ScanInfo | null;
  result: BrowseResult | null;
  // The tree shows the whole scan, so the trail names only the scan root there.
  treeOnly: boolean;
  onRoot: () => void;
  onOpen: (node: NodeInfo) => void;
}

const separator = <ChevronRight className="breadcrumb-separator" size={12} aria-hidden="true" />;

// The "…" of a deep folder's trail: a button that shows the folders it stands for.
function GapButton({ error, onPress }: { error: string | null; onPress: () => void }) {
  return (
    <span className="breadcrumb-entry">
      {separator}
      <button
        type="button"
        className="breadcrumb-button breadcrumb-gap"
        data-focus-key="crumb:gap"
        title="Show the folders in between"
        aria-label="Show the folders in between"
        onClick={onPress}
      >
        …
      </button>
      {error !== null && (
        <span className="breadcrumb-gap-error" role="alert">
          {error}
        </span>
      )}
    </span>
  );
}

// The folder's trail: the root, the ancestors (with a "…" where the answer left some out), then its name. Keyed by
// the folder, so that what the "…" showed goes with it. Each press shows one more stretch and gives the focus to
// the highest folder shown, from which Shift+Tab goes back to the "…" while folders are still left out.
function FolderTrail({ record, result, onOpen }: Pick<BreadcrumbProps, "record" | "result" | "onOpen">) {
  const hidden = use_hidden_ancestors(record?.id);
  const trail = breadcrumb_trail(result?.ancestors ?? [], hidden.ancestors);
  const [focusNext, setFocusNext] = useState<number | null>(null);
  useEffect(() => {
    if (focusNext === null) return;
    setFocusNext(null);
    const highest = item_with_key(document, `crumb:${focusNext}`);
    // Never over the person's own move meanwhile: only while the focus is still in the trail, or rests on nothing.
    if (highest !== undefined && (focus_is_idle() || highest.closest("nav")?.contains(document.activeElement))) {
      highest.focus();
    }
  }, [focusNext]);
  const show_gap = async () => {
    const [highest] = await hidden.reveal(trail.nearest[0]);
    if (highest !== undefined) setFocusNext(highest.id);
  };
  const crumb = (ancestor: NodeInfo) => (
    <span className="breadcrumb-entry" key={ancestor.id}>
      {separator}
      <button
        type="button"
        className="breadcrumb-button"
        data-focus-key={`crumb:${ancestor.id}`}
        title={shown_name(ancestor.path)}
        onClick={() => onOpen(ancestor)}
      >
        <ShownName text={ancestor.name} />
      </button>
    </span>
  );
  return (
    <>
      {trail.head.map(crumb)}
      {trail.gap && <GapButton error={hidden.error} onPress={() => void show_gap()} />}
      {trail.nearest.map(crumb)}
      {separator}
      <span className="breadcrumb-current" title={result ? shown_name(result.node.path) : undefined} tabIndex={-1} data-focus-key={CURRENT_FOLDER_KEY}>
        <ShownName text={result === null ? (record?.rootName ?? "") : result.node.name} />
      </span>
    </>
  );
}

export function Breadcrumb({ record, result, treeOnly, onRoot, onOpen }: BreadcrumbProps) {
  const rootName = record?.rootName ?? "";
  return (
    <nav className="breadcrumb" aria-label="Folder breadcrumbs">
      <button type="button" className="breadcrumb-button breadcrumb-root" onClick={onRoot}>
        <House size={13} aria-hidden="true" />
        Scan root
      </button>
      {treeOnly ? (
        <>
          {separator}
          <span className="breadcrumb-current" title={record ? shown_name(record.source.root) : undefined}>
            {rootName === "" ? "Scan root" : <ShownName text={rootName} />}
          </span>
        </>
      ) : (
        <FolderTrail key={result?.node.id ?? -1} record={record} result={result} onOpen={onOpen} />
      )}
    </nav>
  );
}
