import ChevronRight from "lucide-react/icons/chevron-right";
import House from "lucide-react/icons/house";
import type { BrowseResult, NodeInfo, ScanInfo } from "../shared/records";

// The folder's own name stands for a folder that has no item to take the focus.
export const CURRENT_FOLDER_KEY = "crumb:current";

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
  return (
    <nav className="breadcrumb" aria-label="Folder breadcrumbs">
      <button type="button" className="breadcrumb-button breadcrumb-root" onClick={onRoot}>
        <House size={13} aria-hidden="true" />
        Scan root
      </button>
      {treeOnly ? (
        <>
          {separator}
          <span className="breadcrumb-current" title={record?.source.root}>
            {rootName === "" ? "Scan root" : rootName}
          </span>
        </>
      ) : (
        <>
          {(result?.ancestors ?? []).map((ancestor) => (
            <span className="breadcrumb-entry" key={ancestor.id}>
              {separator}
              <button
                type="button"
                className="breadcrumb-button"
                data-focus-key={`crumb:${ancestor.id}`}
                title={ancestor.path}
                onClick={() => onOpen(ancestor)}
              >
                {ancestor.name}
              </button>
            </span>
          ))}
          {separator}
          <span className="breadcrumb-current" title={result?.node.path} tabIndex={-1} data-focus-key={CURRENT_FOLDER_KEY}>
            {result === null ? rootName : result.node.name}
          </span>
        </>
      )}
    </nav>
  );
}
