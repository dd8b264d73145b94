import ShieldCheck from "lucide-react/icons/shield-check";
import ShieldQuestion from "lucide-react/icons/shield-question";
import type { HostProbe } from "../shared/records";
import type { BusyAction } from "./scan_form";
import { Spinner } from "./Spinner";

interface HostVerificationProps {
  probe: HostProbe | null;
  busy: BusyAction;
  canVerify: boolean;
  onVerify: () => void;
  onTrust: () => void;
}

export function HostVerification({ probe, busy, canVerify, onVerify, onTrust }: HostVerificationProps) {
  const verified = probe?.trusted === true;
  const TitleIcon = verified ? ShieldCheck : ShieldQuestion;
  return (
    <section className={verified ? "host-verification verified" : "host-verification"}>
      <div className="verification-title">
        <TitleIcon size={15} aria-hidden="true" />
        <strong>{verified ? "Host identity verified" : "Verify the server’s identity"}</strong>
        {probe === null && (
          <button type="button" className="button small" data-focus-key="host:verify" disabled={!canVerify} onClick={onVerify}>
            {busy === "verify" && <Spinner size={13} />}
            Verify host
          </button>
        )}
      </div>
      {probe === null && (
        <p className="verification-text">Your connection uses SSH keys and checks the server before scanning.</p>
      )}
      {probe !== null && <code className="fingerprint">{probe.fingerprint}</code>}
      {probe !== null && !probe.trusted && (
        <div className="verification-trust">
          <p className="verification-text">Compare this fingerprint with a trusted source before saving it.</p>
          <button
            type="button"
            className="button small"
            data-focus-key="host:trust"
            disabled={busy !== "none"}
            onClick={onTrust}
          >
            {busy === "trust" && <Spinner size={13} />}
            Trust this host
          </button>
        </div>
      )}
      <p className="verification-note">
        A temporary scanner runs on the remote device. Your account needs permission to execute it.
      </p>
    </section>
  );
}
