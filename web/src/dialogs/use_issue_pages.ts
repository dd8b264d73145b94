import { useEffect, useState } from "react";
import { invoke_command } from "../client/invoke_command";
import { describe_error } from "../shared/describe_error";
import type { IssueInfo } from "../shared/records";

export const ISSUE_PAGE_SIZE = 100;

// The issues of one scan, a page at a time. A page is fetched at the start and whenever the offset or the
// more-counter changes; the counter makes "more" fetch again even when the offset stays the same (a first page
// that came back empty or failed is fetched again at offset 0).
export function use_issue_pages(scanId: string) {
  const [pagesOf, setPagesOf] = useState(scanId);
  const [issues, setIssues] = useState<IssueInfo[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState("");
  const [offset, setOffset] = useState(0);
  const [moreCounter, setMoreCounter] = useState(0);

  // The pages belong to one scan: another scan starts again from its first page, before anything of the old one
  // is drawn under its count.
  if (pagesOf !== scanId) {
    setPagesOf(scanId);
    setIssues([]);
    setLoading(true);
    setError("");
    setOffset(0);
    setMoreCounter(0);
  }

  useEffect(() => {
    // Cleared when a newer request starts or the dialog goes away, so a superseded answer is dropped.
    let current = true;
    setLoading(true);
    invoke_command<IssueInfo[]>("get_issues", { scanId, offset, limit: ISSUE_PAGE_SIZE }).then(
      (page) => {
        if (!current) return;
        setIssues((loaded) => (offset === 0 ? page : [...loaded, ...page]));
        setLoading(false);
      },
      (failure: unknown) => {
        if (!current) return;
        setError(describe_error(failure));
        setLoading(false);
      },
    );
    return () => {
      current = false;
    };
  }, [scanId, offset, moreCounter]);

  const show_more = () => {
    setOffset(issues.length);
    setMoreCounter((count) => count + 1);
  };

  return { issues, loading, error, show_more };
}
