import TriangleAlert from "lucide-react/icons/triangle-alert";
import { Modal } from "../shared/Modal";
import type { IssueInfo, ScanInfo } from "../shared/records";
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
      <strong className="issue-path">{issue.path}</strong>
      <p className="issue-message">{issue.message}</p>
    </li>
  );
}

// `scan` is the explorer's live record, so the count (and with it "Show more issues") follows a running scan.
export function IssuesDialog({ scan, onClose }: IssuesDialogProps) {
  const { issues, loading, error, show_more } = use_issue_pages(scan.id);
  return (
    <Modal title="Scan issues" className="issues-modal" onClose={onClose}>
      <p className="dialog-intro">
        Folders and files that could not be fully measured remain visible here. Totals may be incomplete.
      </p>
      <p className="issues-summary">
        <TriangleAlert size={15} aria-hidden="true" />
        {issue_count_text(scan.issueCount)}
      </p>
      {error !== "" && (
        <p className="notice error-notice dialog-notice" role="alert">
          {error}
        </p>
      )}
      <div className="issues-list">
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
        {!loading && issues.length === 0 && <p className="issues-empty">No issues have been reported.</p>}
      </div>
      {!loading && issues.length < scan.issueCount && (
        <button type="button" className="button issues-more" onClick={show_more}>
          Show more issues
        </button>
      )}
    </Modal>
  );
}
