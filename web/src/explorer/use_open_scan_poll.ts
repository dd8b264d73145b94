import { useEffect, type Dispatch } from "react";
import type { AppAction } from "../app/app_state";
import { PAGE_SIZE } from "../app/app_state";
import { in_desktop_shell } from "../client/in_desktop_shell";
import { invoke_command } from "../client/invoke_command";
import type { SizeMetric } from "../shared/choices";
import { describe_error } from "../shared/describe_error";
import type { BrowseResult, ScanInfo } from "../shared/records";
import type { PollKey } from "./explorer_state";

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

// The folder is read only once the record has answered. Read together, the backend may answer the folder from
// before the scan's last commit and the record from after it: the poll would then stop on the final status with
// the folder as it was before its last children were stored, and nothing would ask again.
async function fetch_cycle(key: PollKey): Promise<[ScanInfo, BrowseResult]> {
  const record = await invoke_command<ScanInfo>("get_scan", { scanId: key.scanId });
  const result = await invoke_command<BrowseResult>("browse", {
    scanId: key.scanId,
    nodeId: key.folderId,
    search: key.search,
    offset: key.offset,
    limit: PAGE_SIZE,
    metric: key.metric,
  });
  return [record, result];
}

// Polls the open scan until a cycle sees a final status. Cycles never overlap. Every answer carries what its
// request asked for, and the reducer drops it unless the state still asks for the same: a superseded poll learns
// of it only in its effect's clean-up, after React has committed, so this alone cannot keep a late answer out.
export function use_open_scan_poll(key: OpenScanPollKey, dispatch: Dispatch<AppAction>): void {
  const { openScanId, folderId, appliedSearch, pageOffset, metric, reloadCounter } = key;
  useEffect(() => {
    if (!in_desktop_shell || openScanId === null) return;
    const pollKey: PollKey = { scanId: openScanId, folderId, search: appliedSearch, offset: pageOffset, metric };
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
            dispatch({ type: "poll_succeeded", key: pollKey, record, result });
            if (record.status !== "scanning") stop();
          },
          (failure: unknown) => {
            if (!superseded) dispatch({ type: "poll_failed", key: pollKey, errorText: describe_error(failure) });
          },
        )
        .finally(() => {
          waiting = false;
          if (!superseded) dispatch({ type: "poll_cycle_ended", key: pollKey });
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
