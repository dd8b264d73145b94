import type { SizeMetric } from "../shared/choices";

export function ExplorerFooter({ metric, status }: { metric: SizeMetric; status: string | undefined }) {
  const note =
    metric === "logical"
      ? "File size can differ from space on disk. Sizes use 1,024-byte units."
      : "Unavailable means the filesystem did not report an allocated size.";
  return (
    <footer className="explorer-footer">
      <span>{note}</span>
      {status === "scanning" ? (
        <span className="footer-state">
          <span className="live-dot" aria-hidden="true" />
          Updates live
        </span>
      ) : (
        <span className="footer-state">
          <span className="saved-dot" aria-hidden="true" />
          {status === "completed" ? "Saved snapshot" : "Partial results"}
        </span>
      )}
    </footer>
  );
}
