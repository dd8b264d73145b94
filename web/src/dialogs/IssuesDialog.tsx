import TriangleAlert from "lucide-react/icons/triangle-alert";
import { useId, useRef } from "react";
import { WAIT } from "../shared/focus_handoff";
import { Modal } from "../shared/Modal";
import type { IssueInfo, ScanInfo } from "../shared/records";
import { ShownName, ShownText } from "../shared/ShownName";
import { Spinner } from "./Spinner";
import { use_issue_pages } from "./use_issue_pages";

export interface IssuesDialogProps {
  scan: ScanInfo;
  onClose: () => void;
}

function issue_count_text(count: number): string {
  return `${count.toLocaleString()} reported ${count === 1 ? "issue" : "issues"}`;
}

function IssueItem({ issue }: { issue: IssueInfo }) {
  return (
    <li className="issue-item">
      <span className="issue-kind">{issue.kind.replaceAll("_", " ")}</span>
      <strong className="issue-path">
        <ShownName text={issue.path} />
      </strong>
      <p className="issue-message">
        <ShownText text={issue.message} />
      </p>
    </li>
  );
}

// `scan` is the explorer's live record, so the count (and with it "Show more issues") follows a running scan.
export function IssuesDialog({ scan, onClose }: IssuesDialogProps) {
  const { issues, loading, error, show_more } = use_issue_pages(scan.id);
  const list = useRef<HTMLDivElement>(null);
  const summaryId = useId();
  // "Show more issues" is gone while its page loads, and the dialog holds the focus meanwhile; the button gets it
  // back when it returns, else the list that the new issues joined.
  const successor = () => (loading ? WAIT : list.current);
  const showMore = !loading && issues.length < scan.issueCount;
  return (
    <Modal title="Scan issues" className="issues-modal" onClose={onClose} successor={successor}>
      <p className="dialog-intro">
        Folders and files that could not be fully measured remain visible here. Totals may be incomplete.
      </p>
      <p id={summaryId} className="issues-summary">
        <TriangleAlert size={15} aria-hidden="true" />
        {issue_count_text(scan.issueCount)}
      </p>
      {error !== "" && (
        <p className="notice error-notice dialog-notice" role="alert">
          <ShownText text={error} />
        </p>
      )}
      {/* Capped in height with its own scroll bar: it takes the focus, so the keys a person scrolls with reach it. */}
      <div ref={list} className="issues-list" role="region" aria-labelledby={summaryId} tabIndex={0}>
        <ul aria-label="Reported issues">
          {issues.map((issue, index) => (
            <IssueItem key={index} issue={issue} />
          ))}
        </ul>
        {loading && (
          <p className="issues-loading">
            <Spinner />
            Loading issues…
          </p>
        )}
        {/* A first page that failed or came back empty says nothing about the issues the scan counts. */}
        {!loading && issues.length === 0 && scan.issueCount === 0 && (
          <p className="issues-empty">No issues have been reported.</p>
        )}
      </div>
      {showMore && (
        <button type="button" className="button issues-more" data-focus-key="issues:more" onClick={show_more}>
          Show more issues
        </button>
      )}
    </Modal>
  );
}
