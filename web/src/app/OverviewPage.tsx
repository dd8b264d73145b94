import ArrowRight from "lucide-react/icons/arrow-right";
import MapIcon from "lucide-react/icons/map";
import Search from "lucide-react/icons/search";
import Shield from "lucide-react/icons/shield";
import type { ScanInfo, SourceKind } from "../shared/records";
import { HeroArt } from "./HeroArt";
import { HomeRecent } from "./HomeRecent";
import { SourceCards } from "./SourceCards";

export interface OverviewPageProps {
  scans: ScanInfo[];
  onNewScan: (kind: SourceKind) => void;
  onOpenScan: (scan: ScanInfo) => void;
}

export function OverviewPage({ scans, onNewScan, onOpenScan }: OverviewPageProps) {
  return (
    <div className="overview page-enter">
      <section className="home-heading">
        <div className="home-copy">
          <p className="eyebrow">
            <span className="eyebrow-line" aria-hidden="true" />
            A LITTLE CLARITY. A LOT OF SPACE.
          </p>
          <h1 className="home-title" tabIndex={-1} data-focus-landing="">
            Every byte,
            <br />
            <span className="home-title-accent">in sight.</span>
          </h1>
          <p className="home-intro">
            Meet the bigger picture of your storage.
            <br />
            Find the folders that take up space, wherever they live.
          </p>
          <div className="hero-actions">
            <button type="button" className="button primary large" onClick={() => onNewScan("local")}>
              <Search size={17} aria-hidden="true" />
              Explore your space
              <ArrowRight size={17} aria-hidden="true" />
            </button>
            <span className="read-only-note">
              <Shield size={15} aria-hidden="true" />
              Always read-only
            </span>
          </div>
        </div>
        <HeroArt />
      </section>
      <SourceCards onNewScan={onNewScan} />
      <HomeRecent scans={scans} onOpenScan={onOpenScan} />
      <footer className="home-footer">
        <MapIcon size={14} aria-hidden="true" />
        See the big picture. Follow the details.
      </footer>
    </div>
  );
}
