import Clock from "lucide-react/icons/clock";
import LoaderCircle from "lucide-react/icons/loader-circle";
import { format_short_date } from "../shared/format_short_date";
import { format_size } from "../shared/format_size";
import type { ScanInfo } from "../shared/records";
import { shown_name } from "../shared/shown_name";
import { ShownName } from "../shared/ShownName";
import { SOURCE_ICONS } from "../shared/source_kinds";
import { use_list_region } from "../shared/use_focus_region";

const ITEM_KIND = "recent-scan";

interface RecentScansProps {
  scans: ScanInfo[];
  booting: boolean;
  openScanId: string | null;
  onOpenScan: (scan: ScanInfo) => void;
}

function RecentItem({ scan, active, onOpen }: { scan: ScanInfo; active: boolean; onOpen: () => void }) {
  const Icon = SOURCE_ICONS[scan.source.kind] ?? SOURCE_ICONS.local;
  const running = scan.status === "scanning";
  return (
    <button
      type="button"
      className={active ? "recent-item active" : "recent-item"}
      title={shown_name(scan.source.root)}
      data-focus-key={`${ITEM_KIND}:${scan.id}`}
      onClick={onOpen}
    >
      <span className="recent-icon">
        <Icon size={15} aria-hidden="true" />
      </span>
      <span className="recent-copy">
        <span className="recent-name">
          <ShownName text={scan.rootName === "" ? scan.source.root : scan.rootName} />
        </span>
        <span className="recent-line">
          {format_short_date(scan.startedAt)} · {running ? "Scanning" : format_size(scan.logicalBytes)}
        </span>
      </span>
      {running && <span className="live-dot" aria-hidden="true" />}
    </button>
  );
}

export function RecentScans({ scans, booting, openScanId, onOpenScan }: RecentScansProps) {
  const list = use_list_region<HTMLDivElement>(ITEM_KIND);
  if (booting) {
    return (
      <div className="recent-scans">
        <p className="history-empty">
          <LoaderCircle className="spin" size={14} aria-hidden="true" />
          Loading scans…
        </p>
      </div>
    );
  }
  if (scans.length === 0) {
    return (
      <div className="recent-scans">
        <div className="history-empty">
          <span className="history-placeholder">
            <Clock size={16} aria-hidden="true" />
          </span>
          <strong>Your scans will live here.</strong>
          <span>Pick up where you left off.</span>
        </div>
      </div>
    );
  }
  return (
    <div ref={list} className="recent-scans">
      {scans.map((scan) => (
        <RecentItem key={scan.id} scan={scan} active={scan.id === openScanId} onOpen={() => onOpenScan(scan)} />
      ))}
    </div>
  );
}
