import { useEffect, type Dispatch } from "react";
import { in_desktop_shell } from "../client/in_desktop_shell";
import { invoke_command } from "../client/invoke_command";
import { describe_error } from "../shared/describe_error";
import type { ScanInfo } from "../shared/records";
import type { AppAction } from "./app_state";

// Both answers or neither: a half-loaded start would offer a default root for a list it could not read.
export function use_start_data(dispatch: Dispatch<AppAction>): void {
  useEffect(() => {
    if (!in_desktop_shell) return;
    let live = true;
    // Settled, not all: the start ends only once both have answered, even when the first answer is a failure.
    void Promise.allSettled([invoke_command<ScanInfo[]>("list_scans"), invoke_command<string>("default_root")]).then(
      ([scans, defaultRoot]) => {
        if (!live) return;
        if (scans.status === "rejected") {
          dispatch({ type: "start_data_failed", errorText: describe_error(scans.reason) });
        } else if (defaultRoot.status === "rejected") {
          dispatch({ type: "start_data_failed", errorText: describe_error(defaultRoot.reason) });
        } else {
          dispatch({ type: "start_data_loaded", scans: scans.value, defaultRoot: defaultRoot.value });
        }
      },
    );
    return () => {
      live = false;
    };
  }, [dispatch]);
}
