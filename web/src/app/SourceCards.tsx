import ArrowUpRight from "lucide-react/icons/arrow-up-right";
import { PLATFORM_TEXTS } from "../shared/platform_texts";
import type { SourceKind } from "../shared/records";
import { SOURCE_ICONS } from "../shared/source_kinds";

const SOURCE_CARDS: { kind: SourceKind; number: string; title: string; text: string; footer: string }[] = [
  {
    kind: "local",
    number: "01",
    title: "This device",
    text: "From your entire drive to that one mysterious folder.",
    footer: "Local drives & folders",
  },
  {
    kind: "share",
    number: "02",
    title: "Network share",
    text: "See what’s filling up your shared drives and NAS.",
    footer: PLATFORM_TEXTS.shareCardFooter,
  },
  {
    kind: "ssh",
    number: "03",
    title: "Over SSH",
    text: "A clear view of storage on your remote machines.",
    footer: "Windows & Linux",
  },
];

export function SourceCards({ onNewScan }: { onNewScan: (kind: SourceKind) => void }) {
  return (
    <section className="source-section">
      <div className="section-heading">
        <h2>Where would you like to start?</h2>
        <span>One explorer. Every location.</span>
      </div>
      <div className="source-cards">
        {SOURCE_CARDS.map((card) => {
          const Icon = SOURCE_ICONS[card.kind];
          return (
            <button
              key={card.kind}
              type="button"
              className={`source-card source-${card.kind}`}
              onClick={() => onNewScan(card.kind)}
            >
              <span className="source-card-top">
                <span className="source-card-icon">
                  <Icon size={21} strokeWidth={1.6} aria-hidden="true" />
                </span>
                <span className="source-number">{card.number}</span>
              </span>
              <strong className="source-card-title">{card.title}</strong>
              <span className="source-card-text">{card.text}</span>
              <span className="source-card-bottom">
                <span>{card.footer}</span>
                <ArrowUpRight size={15} aria-hidden="true" />
              </span>
            </button>
          );
        })}
      </div>
    </section>
  );
}
