import ChevronRight from "lucide-react/icons/chevron-right";
import LoaderCircle from "lucide-react/icons/loader-circle";
import { format_size } from "../shared/format_size";
import type { ScanInfo } from "../shared/records";
import { ShownName } from "../shared/ShownName";
import { SOURCE_ICONS } from "../shared/source_kinds";
import { use_list_region } from "../shared/use_focus_region";

const HOME_ROWS = 3;
const ROW_KIND = "home-scan";

function HomeScanRow({ scan, onOpen }: { scan: ScanInfo; onOpen: () => void }) {
  const Icon = SOURCE_ICONS[scan.source.kind] ?? SOURCE_ICONS.local;
  return (
    <button type="button" className="home-scan-row" data-focus-key={`${ROW_KIND}:${scan.id}`} onClick={onOpen}>
      <span className="home-scan-icon">
        <Icon size={17} aria-hidden="true" />
      </span>
      <span className="home-scan-copy">
        <strong>
          <ShownName text={scan.rootName} />
        </strong>
        <span>
          <ShownName text={scan.source.root} />
        </span>
      </span>
      <span className={`status-pill ${scan.status}`}>
        {scan.status === "scanning" && <LoaderCircle className="spin" size={11} aria-hidden="true" />}
        <span className="status-word">{scan.status}</span>
      </span>
      <span className="home-scan-size tabular">{format_size(scan.logicalBytes)}</span>
      <ChevronRight size={16} aria-hidden="true" />
    </button>
  );
}

export function HomeRecent({ scans, onOpenScan }: { scans: ScanInfo[]; onOpenScan: (scan: ScanInfo) => void }) {
  const list = use_list_region<HTMLDivElement>(ROW_KIND);
  if (scans.length === 0) return null;
  return (
    <section className="home-recent">
      <div className="section-heading">
        <h2>Pick up your trail</h2>
        <span>
          {scans.length} saved {scans.length === 1 ? "scan" : "scans"}
        </span>
      </div>
      <div ref={list} className="home-scan-list">
        {scans.slice(0, HOME_ROWS).map((scan) => (
          <HomeScanRow key={scan.id} scan={scan} onOpen={() => onOpenScan(scan)} />
        ))}
      </div>
    </section>
  );
}
