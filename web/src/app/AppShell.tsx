import { useCallback, useReducer } from "react";
import { IssuesDialog } from "../dialogs/IssuesDialog";
import { NewScanDialog } from "../dialogs/NewScanDialog";
import { in_desktop_shell } from "../client/in_desktop_shell";
import { use_explorer_handlers } from "../explorer/explorer_handlers";
import { ScanExplorer } from "../explorer/ScanExplorer";
import { use_open_scan_poll } from "../explorer/use_open_scan_poll";
import { use_search_delay } from "../explorer/use_search_delay";
import type { ScanInfo, SourceKind } from "../shared/records";
import { AboutDialog } from "./AboutDialog";
import { app_reducer, initial_app_state } from "./app_state";
import { ErrorBanner } from "./ErrorBanner";
import { OverviewPage } from "./OverviewPage";
import { any_scan_running } from "./scan_list";
import { Sidebar } from "./Sidebar";
import { Toast } from "./Toast";
import { Topbar } from "./Topbar";
import { use_new_scan_key } from "./use_new_scan_key";
import { use_notice_timer } from "./use_notice_timer";
import { use_scan_list_poll } from "./use_scan_list_poll";
import { use_start_data } from "./use_start_data";
import { use_theme } from "./use_theme";
import { landing_in } from "../shared/focus_handoff";
import { use_focus_region } from "../shared/use_focus_region";

// The root of the page: it holds all state and draws the frame around the home page or the open scan.
export function AppShell() {
  const [state, dispatch] = useReducer(app_reducer, in_desktop_shell, initial_app_state);
  const [theme, setTheme] = use_theme();
  const handlers = use_explorer_handlers(state, dispatch);

  const openNewScan = useCallback((kind: SourceKind) => dispatch({ type: "set", patch: { newScanKind: kind } }), []);
  const openScan = useCallback((scan: ScanInfo) => dispatch({ type: "open_scan", scan }), []);
  const goHome = useCallback(() => dispatch({ type: "go_home" }), []);
  const openAbout = useCallback(() => dispatch({ type: "set", patch: { aboutOpen: true } }), []);

  use_start_data(dispatch);
  use_scan_list_poll(any_scan_running(state.scanList) && state.openScanId === null, dispatch);
  use_open_scan_poll(state, dispatch);
  use_search_delay(state.searchText, dispatch);
  use_notice_timer(state.notice, dispatch);
  // One dialog at a time: with the focus on the page body a key press does not come from inside the open one.
  const dialogOpen = state.newScanKind !== null || state.aboutOpen || (state.issuesOpen && state.openRecord !== null);
  use_new_scan_key(dialogOpen ? null : () => openNewScan("local"));
  // The outermost place: a control that went with no region to name its successor hands the focus to the view.
  const shellRegion = use_focus_region<HTMLDivElement>((_lost, shell) => landing_in(shell));

  return (
    <div ref={shellRegion} className={dialogOpen ? "app-shell has-dialog" : "app-shell"}>
      <Sidebar
        scans={state.scanList}
        booting={state.booting}
        openScanId={state.openScanId}
        theme={theme}
        onGoHome={goHome}
        onNewScan={() => openNewScan("local")}
        onOpenScan={openScan}
        onTheme={setTheme}
        onAbout={openAbout}
      />
      <main className="main-panel">
        <Topbar openRecord={state.openScanId === null ? null : state.openRecord} onAbout={openAbout} />
        <ErrorBanner text={state.errorText} onDismiss={() => dispatch({ type: "set", patch: { errorText: "" } })} />
        {state.openScanId === null ? (
          <OverviewPage scans={state.scanList} onNewScan={openNewScan} onOpenScan={openScan} />
        ) : (
          <ScanExplorer state={state} handlers={handlers} />
        )}
      </main>
      {state.newScanKind !== null && (
        <NewScanDialog
          initialKind={state.newScanKind}
          initialRoot={state.defaultRoot}
          onClose={() => dispatch({ type: "set", patch: { newScanKind: null } })}
          onStarted={(scan) => dispatch({ type: "scan_started", scan })}
        />
      )}
      {state.issuesOpen && state.openRecord !== null && (
        <IssuesDialog scan={state.openRecord} onClose={() => dispatch({ type: "set", patch: { issuesOpen: false } })} />
      )}
      {state.aboutOpen && <AboutDialog onClose={() => dispatch({ type: "set", patch: { aboutOpen: false } })} />}
      <Toast text={state.notice} onDismiss={() => dispatch({ type: "set", patch: { notice: "" } })} />
    </div>
  );
}
