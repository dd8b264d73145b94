import ChevronRight from "lucide-react/icons/chevron-right";
import House from "lucide-react/icons/house";
import type { BrowseResult, NodeInfo, ScanInfo } from "../shared/records";
import { shown_name } from "../shared/shown_name";
import { ShownName } from "../shared/ShownName";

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

// The ancestors come root first; a gap after the root shows where the answer left folders out.
export function breadcrumb_trail(ancestors: readonly NodeInfo[]): Trail {
  const [root, next] = ancestors;
  const gap = next !== undefined && next.parentId !== root.id;
  if (!gap && ancestors.length <= NEAREST_SHOWN + 1) return { head: [...ancestors], gap: false, nearest: [] };
  return { head: [root], gap: true, nearest: ancestors.slice(Math.max(1, ancestors.length - NEAREST_SHOWN)) };
}

export interface BreadcrumbProps {
  record: ScanInfo | null;
  result: BrowseResult | null;
  // The tree shows the whole scan, so the trail names only the scan root there.
  treeOnly: boolean;
  onRoot: () => void;
  onOpen: (node: NodeInfo) => void;
}

export function Breadcrumb({ record, result, treeOnly, onRoot, onOpen }: BreadcrumbProps) {
  const rootName = record?.rootName ?? "";
  const separator = <ChevronRight className="breadcrumb-separator" size={12} aria-hidden="true" />;
  const trail = breadcrumb_trail(result?.ancestors ?? []);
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
        <>
          {trail.head.map(crumb)}
          {trail.gap && (
            <span className="breadcrumb-entry">
              {separator}
              <span className="breadcrumb-gap">…</span>
            </span>
          )}
          {trail.nearest.map(crumb)}
          {separator}
          <span className="breadcrumb-current" title={result ? shown_name(result.node.path) : undefined} tabIndex={-1} data-focus-key={CURRENT_FOLDER_KEY}>
            <ShownName text={result === null ? rootName : result.node.name} />
          </span>
        </>
      )}
    </nav>
  );
}
