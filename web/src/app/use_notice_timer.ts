import { useEffect, type Dispatch } from "react";
import type { AppAction } from "./app_state";

export const NOTICE_DURATION_MS = 5000;

// A new text restarts the timer; the same text set again is no change, so it does not extend the time.
export function use_notice_timer(notice: string, dispatch: Dispatch<AppAction>): void {
  useEffect(() => {
    if (notice === "") return;
    const timer = window.setTimeout(() => dispatch({ type: "set", patch: { notice: "" } }), NOTICE_DURATION_MS);
    return () => window.clearTimeout(timer);
  }, [notice, dispatch]);
}
