import ChevronDown from "lucide-react/icons/chevron-down";
import HardDrive from "lucide-react/icons/hard-drive";
import type { SizeMetric } from "../shared/choices";

export function MetricSelect({ metric, onMetric }: { metric: SizeMetric; onMetric: (metric: SizeMetric) => void }) {
  return (
    <label className="metric-select">
      <HardDrive className="metric-icon" size={14} aria-hidden="true" />
      <select aria-label="Size metric" value={metric} onChange={(event) => onMetric(event.target.value as SizeMetric)}>
        <option value="logical">File size</option>
        <option value="allocated">Space on disk</option>
      </select>
      <ChevronDown className="metric-chevron" size={13} aria-hidden="true" />
    </label>
  );
}
