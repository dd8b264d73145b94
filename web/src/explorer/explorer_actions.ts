import type { Dispatch } from "react";
import type { AppAction } from "../app/app_state";
import { save_file_dialog } from "../client/file_dialogs";
import { invoke_command } from "../client/invoke_command";
import { describe_error } from "../shared/describe_error";
import type { NodeInfo, ScanInfo } from "../shared/records";
import { export_file_name } from "./explorer_view";
import { write_clipboard_text } from "./write_clipboard_text";

function show_error(dispatch: Dispatch<AppAction>, failure: unknown): void {
  dispatch({ type: "set", patch: { errorText: describe_error(failure) } });
}

function show_notice(dispatch: Dispatch<AppAction>, notice: string): void {
  dispatch({ type: "set", patch: { notice } });
}

// The status changes only through a later poll cycle; this only asks the scan to stop.
export async function stop_scan(record: ScanInfo, dispatch: Dispatch<AppAction>): Promise<void> {
  dispatch({ type: "scan_action_started", action: "stop", scanId: record.id });
  try {
    await invoke_command("cancel_scan", { scanId: record.id });
    show_notice(dispatch, "Stopping the scan. Discovered results are kept.");
  } catch (failure) {
    show_error(dispatch, failure);
  } finally {
    dispatch({ type: "scan_action_ended", action: "stop", scanId: record.id });
  }
}

export async function export_report(record: ScanInfo, dispatch: Dispatch<AppAction>): Promise<void> {
  dispatch({ type: "scan_action_started", action: "export", scanId: record.id });
  try {
    const path = await save_file_dialog({
      title: "Export scan as JSON",
      defaultPath: export_file_name(record.rootName, record.startedAt),
      filters: [{ name: "JSON report", extensions: ["json"] }],
    });
    if (path !== undefined) {
      await invoke_command("export_scan", { scanId: record.id, path });
      show_notice(dispatch, "Your JSON report has been exported.");
    }
  } catch (failure) {
    show_error(dispatch, failure);
  } finally {
    dispatch({ type: "scan_action_ended", action: "export", scanId: record.id });
  }
}

export async function copy_file_path(file: NodeInfo, dispatch: Dispatch<AppAction>): Promise<void> {
  try {
    await write_clipboard_text(file.path);
    show_notice(dispatch, "File path copied.");
  } catch (failure) {
    show_error(dispatch, failure);
  }
}
