import { useEffect, type Dispatch } from "react";
import type { AppAction } from "../app/app_state";
import { PAGE_SIZE } from "../app/app_state";
import { in_desktop_shell } from "../client/in_desktop_shell";
import { invoke_command } from "../client/invoke_command";
import type { SizeMetric } from "../shared/choices";
import { describe_error } from "../shared/describe_error";
import type { BrowseResult, ScanInfo } from "../shared/records";

export const OPEN_SCAN_POLL_MS = 850;

// Everything that starts the poll anew. The view mode is deliberately not here: switching views fetches nothing.
export interface OpenScanPollKey {
  openScanId: string | null;
  folderId: number;
  appliedSearch: string;
  pageOffset: number;
  metric: SizeMetric;
  reloadCounter: number;
}

function fetch_cycle(key: OpenScanPollKey & { openScanId: string }): Promise<[ScanInfo, BrowseResult]> {
  return Promise.all([
    invoke_command<ScanInfo>("get_scan", { scanId: key.openScanId }),
    invoke_command<BrowseResult>("browse", {
      scanId: key.openScanId,
      nodeId: key.folderId,
      search: key.appliedSearch,
      offset: key.pageOffset,
      limit: PAGE_SIZE,
      metric: key.metric,
    }),
  ]);
}

// Polls the open scan until a cycle sees a final status. Cycles never overlap, and once a poll is superseded
// its late answers are dropped, so a slow answer for the previous folder never overwrites the current one.
export function use_open_scan_poll(key: OpenScanPollKey, dispatch: Dispatch<AppAction>): void {
  const { openScanId, folderId, appliedSearch, pageOffset, metric, reloadCounter } = key;
  useEffect(() => {
    if (!in_desktop_shell || openScanId === null) return;
    const pollKey = { openScanId, folderId, appliedSearch, pageOffset, metric, reloadCounter };
    // Superseded: a newer poll owns the state, so this one's answers are dropped. Stopped: the scan has ended.
    let superseded = false;
    let stopped = false;
    let waiting = false;
    const timer = window.setInterval(() => cycle(), OPEN_SCAN_POLL_MS);
    const stop = () => {
      stopped = true;
      window.clearInterval(timer);
    };
    const cycle = () => {
      if (superseded || stopped || waiting) return;
      waiting = true;
      fetch_cycle(pollKey)
        .then(
          ([record, result]) => {
            if (superseded) return;
            dispatch({ type: "poll_succeeded", record, result });
            if (record.status !== "scanning") stop();
          },
          (failure: unknown) => {
            if (!superseded) dispatch({ type: "set", patch: { errorText: describe_error(failure) } });
          },
        )
        .finally(() => {
          waiting = false;
          if (!superseded) dispatch({ type: "set", patch: { loading: false } });
        });
    };
    dispatch({ type: "set", patch: { loading: true } });
    cycle();
    return () => {
      superseded = true;
      stop();
    };
  }, [openScanId, folderId, appliedSearch, pageOffset, metric, reloadCounter, dispatch]);
}
