import { useEffect, useRef, useState, type FormEvent } from "react";
import { open_file_dialog } from "../client/file_dialogs";
import { in_desktop_shell } from "../client/in_desktop_shell";
import { invoke_command } from "../client/invoke_command";
import { describe_error } from "../shared/describe_error";
import type { HostProbe, RemotePlatform, ScanInfo, SourceKind } from "../shared/records";
import {
  build_scan_request,
  can_start_scan,
  can_verify_host,
  fresh_form,
  port_number,
  remote_root,
  root_for_kind,
  type BusyAction,
  type ScanForm,
} from "./scan_form";

export type TextField = "root" | "host" | "port" | "username" | "keyPath";
export type PickTarget = "root" | "keyPath";

const PICKERS: Record<PickTarget, { directory: boolean; title: string }> = {
  root: { directory: true, title: "Choose a folder to scan" },
  keyPath: { directory: false, title: "Select SSH private key" },
};

interface ScanFormOptions {
  initialKind: SourceKind;
  initialRoot: string;
  onStarted: (scan: ScanInfo) => void;
}

// The new-scan dialog's state and actions. One action runs at a time (busy); the file picker does not count.
export function use_scan_form({ initialKind, initialRoot, onStarted }: ScanFormOptions) {
  const [form, setForm] = useState<ScanForm>(() => fresh_form(initialKind, initialRoot));
  const [probe, setProbe] = useState<HostProbe | null>(null);
  const [busy, setBusy] = useState<BusyAction>("none");
  const [error, setError] = useState("");

  // Answers that arrive after the dialog has gone are dropped.
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const context = { inDesktopShell: in_desktop_shell, busy, probe };

  // A later default_root answer reaches the field only through here, when "local" is chosen again.
  const select_source_kind = (kind: SourceKind) => {
    setForm((current) => ({ ...current, kind, root: root_for_kind(kind, current.platform, initialRoot) }));
    setError("");
  };

  const change_field = (field: TextField, value: string) => {
    setForm((current) => ({ ...current, [field]: value }));
    // A probe belongs to one host and port; the user name and key do not change whom it describes.
    if (field === "host" || field === "port") setProbe(null);
  };

  const change_platform = (platform: RemotePlatform) => {
    setForm((current) => ({ ...current, platform, root: remote_root(platform) }));
  };

  const pick_path = async (target: PickTarget) => {
    try {
      const { directory, title } = PICKERS[target];
      const chosen = await open_file_dialog({ directory, multiple: false, title });
      if (live.current && chosen !== undefined) setForm((current) => ({ ...current, [target]: chosen }));
    } catch (failure) {
      if (live.current) setError(describe_error(failure));
    }
  };

  // Runs one backend action under busy; its failure goes to the dialog's own notice.
  const run_busy = async (action: Exclude<BusyAction, "none">, work: () => Promise<void>) => {
    setBusy(action);
    setError("");
    try {
      await work();
    } catch (failure) {
      if (live.current) setError(describe_error(failure));
    }
    if (live.current) setBusy("none");
  };

  const host_and_port = () => ({ host: form.host.trim(), port: port_number(form.port) });

  const verify_host = () =>
    run_busy("verify", async () => {
      const answer = await invoke_command<HostProbe>("probe_host", host_and_port());
      if (live.current) setProbe(answer);
    });

  const trust_verified_host = () => {
    if (probe === null) return;
    return run_busy("trust", async () => {
      await invoke_command("trust_host", { ...host_and_port(), keyLine: probe.keyLine });
      if (live.current) setProbe({ ...probe, trusted: true });
    });
  };

  const submit_scan_request = async (event: FormEvent) => {
    event.preventDefault();
    if (!can_start_scan(form, context)) return;
    setBusy("start");
    setError("");
    try {
      const scan = await invoke_command<ScanInfo>("start_scan", { request: build_scan_request(form) });
      if (live.current) onStarted(scan);
    } catch (failure) {
      if (!live.current) return;
      setError(describe_error(failure));
      setBusy("none");
    }
  };

  return {
    form,
    probe,
    busy,
    error,
    canStart: can_start_scan(form, context),
    canVerify: can_verify_host(form, context),
    select_source_kind,
    change_field,
    change_platform,
    pick_path,
    verify_host,
    trust_verified_host,
    submit_scan_request,
  };
}
