import type { SourceKind } from "../shared/records";
import { SOURCE_ICONS, SOURCE_LABELS } from "../shared/source_kinds";

const KINDS: SourceKind[] = ["local", "share", "ssh"];

interface SourceTabsProps {
  kind: SourceKind;
  disabled: boolean;
  onSelect: (kind: SourceKind) => void;
}

export function SourceTabs({ kind, disabled, onSelect }: SourceTabsProps) {
  return (
    <div className="source-tabs" role="tablist" aria-label="Scan source">
      {KINDS.map((each) => {
        const Icon = SOURCE_ICONS[each];
        const selected = each === kind;
        return (
          <button
            key={each}
            type="button"
            role="tab"
            className={selected ? "source-tab active" : "source-tab"}
            aria-selected={selected}
            disabled={disabled}
            onClick={() => onSelect(each)}
          >
            <Icon size={14} aria-hidden="true" />
            {SOURCE_LABELS[each]}
          </button>
        );
      })}
    </div>
  );
}
