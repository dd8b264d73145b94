import TriangleAlert from "lucide-react/icons/triangle-alert";
import type { SizeMetric } from "../shared/choices";
import { format_size } from "../shared/format_size";
import type { ScanInfo } from "../shared/records";
import { metric_bytes } from "../shared/metric_bytes";

function count_text(count: number | undefined): string {
  return count === undefined ? "—" : count.toLocaleString();
}

export interface StatsGridProps {
  record: ScanInfo | null;
  metric: SizeMetric;
  running: boolean;
  onOpenIssues: () => void;
}

export function StatsGrid({ record, metric, running, onOpenIssues }: StatsGridProps) {
  const logical = metric === "logical";
  const issues = record?.issueCount ?? 0;
  const size_text = record === null ? "—" : format_size(metric_bytes(record, metric));
  const folders_line = running ? "Discovering your folder tree" : "Explorable, down to the details";
  const issues_line = issues > 0 ? "Review skipped or unreadable items" : "No issues reported so far";
  return (
    <section className="stats-grid" aria-label="Scan summary">
      <div className="stat-card size-card">
        <span className="stat-label">{logical ? "Total file size" : "Space on disk"}</span>
        <span className="stat-value-row">
          <strong className="stat-value tabular">{size_text}</strong>
          {running && <span className="stat-counting">and counting</span>}
        </span>
        <span className="stat-line">
          {logical ? "Logical size of discovered files" : "Allocated bytes reported by the filesystem"}
        </span>
      </div>
      <div className="stat-card">
        <span className="stat-label">Files</span>
        <strong className="stat-value tabular">{count_text(record?.files)}</strong>
        <span className="stat-line">Across the scanned location</span>
      </div>
      <div className="stat-card">
        <span className="stat-label">Folders</span>
        <strong className="stat-value tabular">{count_text(record?.directories)}</strong>
        <span className="stat-line">{folders_line}</span>
      </div>
      <button
        type="button"
        className={issues > 0 ? "stat-card issues-card has-issues" : "stat-card issues-card"}
        disabled={record === null}
        onClick={onOpenIssues}
      >
        <span className="stat-label">
          Scan issues
          {issues > 0 && <TriangleAlert size={13} aria-hidden="true" />}
        </span>
        <strong className="stat-value tabular">{count_text(record?.issueCount)}</strong>
        <span className="stat-line">{issues_line}</span>
      </button>
    </section>
  );
}
