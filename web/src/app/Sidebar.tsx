import History from "lucide-react/icons/history";
import House from "lucide-react/icons/house";
import CircleHelp from "lucide-react/icons/circle-help";
import Plus from "lucide-react/icons/plus";
import ShieldCheck from "lucide-react/icons/shield-check";
import { APP_VERSION } from "../shared/app_version";
import type { ScanInfo } from "../shared/records";
import { RecentScans } from "./RecentScans";
import { ThemeSwitch } from "./ThemeSwitch";

export interface SidebarProps {
  scans: ScanInfo[];
  booting: boolean;
  openScanId: string | null;
  theme: string;
  onGoHome: () => void;
  onNewScan: () => void;
  onOpenScan: (scan: ScanInfo) => void;
  onTheme: (theme: string) => void;
  onAbout: () => void;
}

export function Sidebar(props: SidebarProps) {
  return (
    <aside className="sidebar">
      <button type="button" className="brand" aria-label="Kestova home" onClick={props.onGoHome}>
        <img className="brand-mark" src="/brand/kestova-mark.png" alt="" />
        <span className="brand-copy">
          <span className="brand-name">
            Kestova<span className="brand-dot">.</span>
          </span>
          <span className="brand-line">BY TOLVANE</span>
        </span>
      </button>
      <button type="button" className="button primary new-scan" onClick={props.onNewScan}>
        <Plus size={16} aria-hidden="true" />
        <span className="new-scan-label">New scan</span>
        <kbd className="key-hint">+</kbd>
      </button>
      <nav className="sidebar-nav" aria-label="Main navigation">
        <button
          type="button"
          className={props.openScanId === null ? "nav-item active" : "nav-item"}
          onClick={props.onGoHome}
        >
          <House size={16} aria-hidden="true" />
          Overview
        </button>
      </nav>
      <p className="sidebar-section-label">
        <History size={13} aria-hidden="true" />
        RECENT SCANS
      </p>
      <RecentScans
        scans={props.scans}
        booting={props.booting}
        openScanId={props.openScanId}
        onOpenScan={props.onOpenScan}
      />
      <div className="sidebar-bottom">
        <div className="privacy-card">
          <ShieldCheck size={17} aria-hidden="true" />
          <div>
            <strong>Curiosity, with care.</strong>
            <span>Read-only scanning.</span>
            <span>Your files stay yours.</span>
          </div>
        </div>
        <div className="sidebar-settings">
          <ThemeSwitch theme={props.theme} onTheme={props.onTheme} />
          <button type="button" className="icon-button" aria-label="About Kestova" title="About Kestova" onClick={props.onAbout}>
            <CircleHelp size={16} aria-hidden="true" />
          </button>
        </div>
        <p className="version-label">Kestova {APP_VERSION}</p>
      </div>
    </aside>
  );
}
