import LoaderCircle from "lucide-react/icons/loader-circle";
import type { ScanInfo } from "../shared/records";
import { shown_name } from "../shared/shown_name";
import { ShownName } from "../shared/ShownName";

export function ProgressLine({ record }: { record: ScanInfo }) {
  return (
    <div className="progress-line">
      <div className="progress-track" aria-hidden="true">
        <span className="progress-bar" />
      </div>
      <div className="progress-copy">
        <span className="progress-label">
          <LoaderCircle className="spin" size={13} aria-hidden="true" />
          Tracing your space…
        </span>
        <span className="progress-path" title={shown_name(record.currentPath)}>
          <ShownName text={record.currentPath} />
        </span>
        <span className="progress-count tabular">{record.entries.toLocaleString()} entries discovered</span>
      </div>
    </div>
  );
}
