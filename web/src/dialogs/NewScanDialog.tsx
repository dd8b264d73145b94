import { useId } from "react";
import { in_desktop_shell } from "../client/in_desktop_shell";
import { first_item_of_kind, item_with_key, WAIT, type Successor } from "../shared/focus_handoff";
import { Modal } from "../shared/Modal";
import { PLATFORM_TEXTS } from "../shared/platform_texts";
import type { ScanInfo, SourceKind } from "../shared/records";
import { ShownText } from "../shared/ShownName";
import { HostVerification } from "./HostVerification";
import { RootField } from "./RootField";
import { source_tab_id, SourceTabs } from "./SourceTabs";
import { Spinner } from "./Spinner";
import { SshFields } from "./SshFields";
import { use_scan_form } from "./use_scan_form";
import type { BusyAction } from "./scan_form";

const START_KEY = "scan:start";

// The control pressed for an action is disabled while it runs, and "Verify host" and "Trust this host" are gone
// once they succeed, so the dialog holds the focus meanwhile. When the action ends, the focus goes to the next step:
// the host box's own button (verify again, or trust), else the start button.
function next_step(busy: BusyAction): Successor {
  return (_lost, dialog) => {
    if (busy !== "none") return WAIT;
    return first_item_of_kind(dialog, "host") ?? item_with_key(dialog, START_KEY);
  };
}

export interface NewScanDialogProps {
  initialKind: SourceKind;
  initialRoot: string;
  onClose: () => void;
  onStarted: (scan: ScanInfo) => void;
}

// The shell mounts this afresh at every opening, so each opening starts with fresh fields.
export function NewScanDialog({ initialKind, initialRoot, onClose, onStarted }: NewScanDialogProps) {
  const scan = use_scan_form({ initialKind, initialRoot, onStarted });
  const { form, busy } = scan;
  const isBusy = busy !== "none";
  const panelId = useId();
  // A scan being created cannot be walked away from: its answer decides what the shell opens.
  const close = () => {
    if (busy !== "start") onClose();
  };

  return (
    <Modal title="Where should we look?" className="new-scan-modal" onClose={close} successor={next_step(busy)}>
      <p className="dialog-intro">Choose a source. We’ll trace the space, folder by folder.</p>
      <form className="new-scan-form" onSubmit={scan.submit_scan_request}>
        <SourceTabs kind={form.kind} disabled={isBusy} panelId={panelId} onSelect={scan.select_source_kind} />
        <div id={panelId} role="tabpanel" aria-labelledby={source_tab_id(panelId, form.kind)}>
          {form.kind === "ssh" && (
            <SshFields form={form} disabled={isBusy} onChange={scan.change_field}
              onPlatformChange={scan.change_platform} onPick={scan.pick_path} />
          )}
          <RootField kind={form.kind} platform={form.platform} root={form.root} disabled={isBusy}
            onChange={(value) => scan.change_field("root", value)} onPick={() => scan.pick_path("root")} />
          {form.kind === "ssh" && (
            <HostVerification probe={scan.probe} busy={busy} canVerify={scan.canVerify} onVerify={scan.verify_host}
              onTrust={scan.trust_verified_host} />
          )}
        </div>
        {!in_desktop_shell && <p className="notice dialog-notice">{PLATFORM_TEXTS.browserPreviewNotice}</p>}
        {scan.error !== "" && (
          <p className="notice error-notice dialog-notice" role="alert">
            <ShownText text={scan.error} />
          </p>
        )}
        <div className="dialog-footer">
          <span className="footer-note">Your files stay where they are</span>
          <button type="submit" className="button primary" data-focus-key={START_KEY} disabled={!scan.canStart}>
            {busy === "start" ? (
              <>
                <Spinner />
                Starting scan…
              </>
            ) : (
              "Start scanning"
            )}
          </button>
        </div>
      </form>
    </Modal>
  );
}
