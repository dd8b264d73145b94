import type { HostProbe, RemotePlatform, ScanRequest, SourceKind } from "../shared/records";

// What the new-scan form holds. The SSH fields live for the whole dialog; only the root follows the tab.
export interface ScanForm {
  kind: SourceKind;
  root: string;
  host: string;
  port: string;
  username: string;
  keyPath: string;
  platform: RemotePlatform;
}

export type BusyAction = "none" | "verify" | "trust" | "start";

export function remote_root(platform: RemotePlatform): string {
  return platform === "windows" ? "C:\\" : "/";
}

// The starting folder a source tab begins with.
export function root_for_kind(kind: SourceKind, platform: RemotePlatform, initialRoot: string): string {
  if (kind === "local") return initialRoot;
  if (kind === "ssh") return remote_root(platform);
  return "";
}

export function fresh_form(kind: SourceKind, initialRoot: string): ScanForm {
  const platform: RemotePlatform = "linux";
  const root = root_for_kind(kind, platform, initialRoot);
  return { kind, root, host: "", port: "22", username: "", keyPath: "", platform };
}

export function port_number(port: string): number {
  return Number(port);
}

// The range the backend accepts; the form's own validation also refuses fractions.
export function port_in_range(port: string): boolean {
  const value = port_number(port);
  return value > 0 && value < 65536;
}

function filled(text: string): boolean {
  return text.trim() !== "";
}

export function can_start_scan(
  form: ScanForm,
  context: { inDesktopShell: boolean; busy: BusyAction; probe: HostProbe | null },
): boolean {
  if (!context.inDesktopShell || !filled(form.root) || context.busy !== "none") return false;
  if (form.kind !== "ssh") return true;
  return filled(form.host) && filled(form.username) && context.probe?.trusted === true && port_in_range(form.port);
}

export function can_verify_host(form: ScanForm, context: { inDesktopShell: boolean; busy: BusyAction }): boolean {
  return context.inDesktopShell && context.busy === "none" && filled(form.host) && port_in_range(form.port);
}

export function build_scan_request(form: ScanForm): ScanRequest {
  const root = form.root.trim();
  if (form.kind !== "ssh") return { kind: form.kind, root };
  const request: ScanRequest = {
    kind: "ssh",
    root,
    host: form.host.trim(),
    port: port_number(form.port),
    username: form.username.trim(),
  };
  // A blank key field means "use the SSH agent": the key is left out, not sent empty.
  const keyPath = form.keyPath.trim();
  if (keyPath !== "") request.keyPath = keyPath;
  request.platform = form.platform;
  return request;
}
