import { useEffect, type Dispatch } from "react";
import type { AppAction } from "../app/app_state";

export const SEARCH_DELAY_MS = 180;

// The search box is sent to the backend only once typing has paused.
export function use_search_delay(searchText: string, dispatch: Dispatch<AppAction>): void {
  useEffect(() => {
    const timer = window.setTimeout(() => dispatch({ type: "search_settled" }), SEARCH_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [searchText, dispatch]);
}
