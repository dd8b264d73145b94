import LayoutGrid from "lucide-react/icons/layout-grid";
import List from "lucide-react/icons/list";
import ListTree from "lucide-react/icons/list-tree";
import type { ViewMode } from "../shared/choices";

const VIEW_BUTTONS = [
  { mode: "map", title: "Treemap and list", label: "Map view", Icon: LayoutGrid },
  { mode: "list", title: "List only", label: "List view", Icon: List },
  { mode: "tree", title: "Tree view", label: "Tree view", Icon: ListTree },
] as const;

export function ViewSwitch({ mode, onMode }: { mode: ViewMode; onMode: (mode: ViewMode) => void }) {
  return (
    <div className="view-switch">
      {VIEW_BUTTONS.map(({ mode: choice, title, label, Icon }) => (
        <button
          key={choice}
          type="button"
          className={mode === choice ? "active" : undefined}
          title={title}
          aria-label={label}
          aria-pressed={mode === choice}
          onClick={() => onMode(choice)}
        >
          <Icon size={14} aria-hidden="true" />
        </button>
      ))}
    </div>
  );
}
