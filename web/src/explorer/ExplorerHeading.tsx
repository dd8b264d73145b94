import { useEffect, useRef, useState, type ReactNode } from "react";
import { use_focus_region } from "../shared/use_focus_region";
import CircleCheck from "lucide-react/icons/circle-check";
import Clock from "lucide-react/icons/clock";
import Download from "lucide-react/icons/download";
import LoaderCircle from "lucide-react/icons/loader-circle";
import { in_desktop_shell } from "../client/in_desktop_shell";
import { format_short_date } from "../shared/format_short_date";
import type { ScanInfo } from "../shared/records";
import { shown_name } from "../shared/shown_name";
import { ShownName, ShownText } from "../shared/ShownName";
import { StopScanButton } from "./StopScanButton";

const STATUS_TEXTS: Record<string, string> = {
  scanning: "Scan in progress",
  completed: "Scan complete",
  cancelled: "Partial scan",
  failed: "Scan failed",
};

function StatusMark({ status }: { status: string | undefined }) {
  if (status === "scanning") return <span className="live-dot" aria-hidden="true" />;
  if (status === "completed") return <CircleCheck size={12} aria-hidden="true" />;
  return <Clock size={12} aria-hidden="true" />;
}

function source_line(record: ScanInfo): ReactNode {
  const source = record.source;
  const root = (
    <bdi>
      <ShownName text={source.root} />
    </bdi>
  );
  if (source.kind !== "ssh") return root;
  return (
    <>
      <bdi>
        <ShownName text={source.username ?? ""} />
      </bdi>
      @
      <bdi>
        <ShownName text={source.host ?? ""} />
      </bdi>
      :{root}
    </>
  );
}

// What a screen reader is told when the open scan ends: the status pill's new text, once. A scan opened after it
// ended, and the polls of a running scan, say nothing.
function use_end_announcement(record: ScanInfo | null): string {
  const [text, setText] = useState("");
  const seen = useRef<{ id: string; status: string } | null>(null);
  const id = record?.id;
  const status = record?.status;
  useEffect(() => {
    const before = seen.current;
    seen.current = id === undefined || status === undefined ? null : { id, status };
    if (before === null || before.id !== id) setText("");
    else if (before.status === "scanning" && status !== "scanning") setText(status_text(status));
  }, [id, status]);
  return text;
}

function status_text(status: string | undefined): string {
  return (status !== undefined && STATUS_TEXTS[status]) || "Loading scan";
}

export interface ExplorerHeadingProps {
  record: ScanInfo | null;
  running: boolean;
  stopping: boolean;
  exporting: boolean;
  onStop: () => void;
  onExport: () => void;
}

export function ExplorerHeading({ record, running, stopping, exporting, onStop, onExport }: ExplorerHeadingProps) {
  const status = record?.status;
  const statusText = status_text(status);
  const announcement = use_end_announcement(record);
  const title = record === null || record.rootName === "" ? "Your storage" : record.rootName;
  const exportButton = useRef<HTMLButtonElement>(null);
  // "Stop scan" goes when the scan ends: its focus goes to the action beside it.
  const actions = use_focus_region<HTMLDivElement>(() => exportButton.current);
  return (
    <>
      <div className="explorer-heading">
        <div className="explorer-title-block">
          <div className="explorer-status-line">
            <span className={status === undefined ? "status-pill" : `status-pill ${status}`}>
              <StatusMark status={status} />
              {statusText}
            </span>
            {record !== null && <span className="explorer-date">{format_short_date(record.startedAt)}</span>}
          </div>
          <h1 className="explorer-title" tabIndex={-1} data-focus-landing="">
            <ShownName text={title} />
          </h1>
          {record !== null && (
            <p className="explorer-source" title={shown_name(record.source.root)}>
              {source_line(record)}
            </p>
          )}
        </div>
        <div ref={actions} className="explorer-actions">
          {running && <StopScanButton stopping={stopping} onStop={onStop} />}
          {/* Busy exporting, it keeps the focus (aria-disabled): the person returns to it from the save dialog. */}
          <button
            ref={exportButton}
            type="button"
            className="button primary"
            disabled={record === null || !in_desktop_shell}
            aria-disabled={exporting || undefined}
            onClick={exporting ? undefined : onExport}
          >
            {exporting ? (
              <LoaderCircle className="spin" size={15} aria-hidden="true" />
            ) : (
              <Download size={15} aria-hidden="true" />
            )}
            Export JSON
          </button>
        </div>
      </div>
      <p className="visually-hidden" aria-live="polite" aria-atomic="true">
        {announcement}
      </p>
      {record?.error !== null && record?.error !== undefined && (
        <p className="notice error-notice explorer-error">
          <ShownText text={record.error} />
        </p>
      )}
    </>
  );
}
