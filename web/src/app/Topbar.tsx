import ChevronRight from "lucide-react/icons/chevron-right";
import Info from "lucide-react/icons/info";
import Layers from "lucide-react/icons/layers";
import { in_desktop_shell } from "../client/in_desktop_shell";
import type { ScanInfo } from "../shared/records";
import { SOURCE_ICONS, SOURCE_LABELS } from "../shared/source_kinds";
import { ShownName } from "../shared/ShownName";

function Location({ scan }: { scan: ScanInfo | null }) {
  if (scan === null) {
    return (
      <div className="topbar-location">
        <Layers className="topbar-icon" size={16} aria-hidden="true" />
        <span>Your space, understood</span>
      </div>
    );
  }
  const Icon = SOURCE_ICONS[scan.source.kind] ?? SOURCE_ICONS.local;
  const host = scan.source.host;
  return (
    <div className="topbar-location">
      <Icon className="topbar-icon" size={16} aria-hidden="true" />
      <span>{SOURCE_LABELS[scan.source.kind] ?? scan.source.kind}</span>
      {host !== undefined && host !== null && host !== "" && (
        <>
          <ChevronRight size={13} aria-hidden="true" />
          <span className="topbar-host">
            <ShownName text={host} />
          </span>
        </>
      )}
    </div>
  );
}

export function Topbar({ openRecord, onAbout }: { openRecord: ScanInfo | null; onAbout: () => void }) {
  return (
    <header className="topbar">
      <Location scan={openRecord} />
      <div className="topbar-right">
        <span className="local-badge">
          <span className="badge-dot" aria-hidden="true" />
          {in_desktop_shell ? "On your device" : "Interface preview"}
        </span>
        <button
          type="button"
          className="icon-button"
          aria-label="Application information"
          title="Application information"
          onClick={onAbout}
        >
          <Info size={16} aria-hidden="true" />
        </button>
      </div>
    </header>
  );
}
