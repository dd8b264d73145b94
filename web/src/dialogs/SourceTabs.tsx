import { useRef, type KeyboardEvent } from "react";
import type { SourceKind } from "../shared/records";
import { SOURCE_ICONS, SOURCE_LABELS } from "../shared/source_kinds";

const KINDS: SourceKind[] = ["local", "share", "ssh"];

export function source_tab_id(panelId: string, kind: SourceKind): string {
  return `${panelId}-tab-${kind}`;
}

interface SourceTabsProps {
  kind: SourceKind;
  disabled: boolean;
  // The id of the panel the tabs control; each tab's own id is made from it.
  panelId: string;
  onSelect: (kind: SourceKind) => void;
}

// The tab a key moves to from the current one: Left and Right wrap, Home and End go to the ends.
function tab_for_key(key: string, current: number): number | undefined {
  switch (key) {
    case "ArrowLeft":
      return (current + KINDS.length - 1) % KINDS.length;
    case "ArrowRight":
      return (current + 1) % KINDS.length;
    case "Home":
      return 0;
    case "End":
      return KINDS.length - 1;
    default:
      return undefined;
  }
}

// One Tab stop for the list: the selected tab. The arrow keys, Home and End choose another, as a click does.
export function SourceTabs({ kind, disabled, panelId, onSelect }: SourceTabsProps) {
  const tabs = useRef(new Map<SourceKind, HTMLButtonElement>());
  const on_key_down = (event: KeyboardEvent<HTMLDivElement>) => {
    const next = tab_for_key(event.key, KINDS.indexOf(kind));
    if (next === undefined || disabled) return;
    event.preventDefault();
    onSelect(KINDS[next]);
    tabs.current.get(KINDS[next])?.focus();
  };
  return (
    <div className="source-tabs" role="tablist" aria-label="Scan source" onKeyDown={on_key_down}>
      {KINDS.map((each) => {
        const Icon = SOURCE_ICONS[each];
        const selected = each === kind;
        return (
          <button
            key={each}
            ref={(element) => {
              if (element === null) tabs.current.delete(each);
              else tabs.current.set(each, element);
            }}
            id={source_tab_id(panelId, each)}
            type="button"
            role="tab"
            className={selected ? "source-tab active" : "source-tab"}
            aria-selected={selected}
            aria-controls={panelId}
            tabIndex={selected ? 0 : -1}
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
