import { useEffect, useState } from "react";
import { in_desktop_shell } from "../client/in_desktop_shell";
import { invoke_command } from "../client/invoke_command";
import { describe_error } from "../shared/describe_error";
import type { ScanInfo } from "../shared/records";

type ScanCount = { state: "loading" } | { state: "loaded"; count: number } | { state: "failed"; message: string };

function scan_count_text(count: number): string {
  return `${count} saved ${count === 1 ? "scan" : "scans"}`;
}

// A first frame of the page: the brand and, in the desktop shell, one real answer from the backend.
export function AppShell() {
  const [scans, setScans] = useState<ScanCount>({ state: "loading" });

  useEffect(() => {
    if (!in_desktop_shell) return;
    let live = true;
    invoke_command<ScanInfo[]>("list_scans").then(
      (list) => live && setScans({ state: "loaded", count: list.length }),
      (failure: unknown) => live && setScans({ state: "failed", message: describe_error(failure) }),
    );
    return () => {
      live = false;
    };
  }, []);

  return (
    <div className="app-shell">
      <main className="main-panel">
        <div className="brand">
          <img src="/brand/kestova-mark.png" alt="" width={40} height={40} />
          <span>
            Kestova<span className="brand-dot">.</span>
          </span>
          <small>BY TOLVANE</small>
        </div>
        {!in_desktop_shell && <p className="local-badge">Interface preview</p>}
        {in_desktop_shell && scans.state === "loading" && <p>Loading scans…</p>}
        {in_desktop_shell && scans.state === "loaded" && <p className="scan-count">{scan_count_text(scans.count)}</p>}
        {in_desktop_shell && scans.state === "failed" && (
          <p className="global-error" role="alert">
            {scans.message}
          </p>
        )}
      </main>
    </div>
  );
}
