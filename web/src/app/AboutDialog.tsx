import Download from "lucide-react/icons/download";
import Lock from "lucide-react/icons/lock";
import Shield from "lucide-react/icons/shield";
import { Modal } from "../shared/Modal";
import { PLATFORM_TEXTS } from "../shared/platform_texts";

export function AboutDialog({ onClose }: { onClose: () => void }) {
  return (
    <Modal title="A little room to breathe." className="about-modal" onClose={onClose}>
      <img className="about-logo" src="/brand/kestova-mark.png" alt="Kestova logo" />
      <p className="about-intro">
        Kestova helps you understand where your storage goes, on your device, across network shares, and over SSH.
      </p>
      <ul className="about-details">
        <li>
          <Shield size={15} aria-hidden="true" />
          Read-only file inspection
        </li>
        <li>
          <Download size={15} aria-hidden="true" />
          Portable JSON scan reports
        </li>
        <li>
          <Lock size={15} aria-hidden="true" />
          No analytics or cloud account
        </li>
      </ul>
      <p className="about-brand">
        Made by <strong>Tolvane</strong>
        <br />
        {PLATFORM_TEXTS.aboutPlatformLine}
      </p>
      <p className="field-help">
        Scanning uses your existing permissions. Unreadable items are listed as issues, and partial scans are marked.
        Network and remote storage can take longer to scan.
      </p>
    </Modal>
  );
}
