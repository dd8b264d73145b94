import { useEffect, type Dispatch } from "react";
import { in_desktop_shell } from "../client/in_desktop_shell";
import { invoke_command } from "../client/invoke_command";
import { describe_error } from "../shared/describe_error";
import type { ScanInfo } from "../shared/records";
import type { AppAction } from "./app_state";

export const SCAN_LIST_POLL_MS = 1500;

// Follows running scans from the home page. Requests may overlap; whichever answer arrives last wins.
export function use_scan_list_poll(active: boolean, dispatch: Dispatch<AppAction>): void {
  useEffect(() => {
    if (!in_desktop_shell || !active) return;
    let live = true;
    const timer = window.setInterval(() => {
      invoke_command<ScanInfo[]>("list_scans").then(
        (scans) => live && dispatch({ type: "scan_list_polled", scans }),
        (failure: unknown) => live && dispatch({ type: "set", patch: { errorText: describe_error(failure) } }),
      );
    }, SCAN_LIST_POLL_MS);
    return () => {
      live = false;
      window.clearInterval(timer);
    };
  }, [active, dispatch]);
}
