import Info from "lucide-react/icons/info";
import { in_desktop_shell } from "../client/in_desktop_shell";
import { PLATFORM_TEXTS } from "../shared/platform_texts";
import type { RemotePlatform, SourceKind } from "../shared/records";
import { BrowseButton } from "./BrowseButton";
import { FormField } from "./FormField";

interface RootTexts {
  label: string;
  placeholder: string;
  help?: string;
}

function root_texts(kind: SourceKind, platform: RemotePlatform): RootTexts {
  if (kind === "local") {
    return { label: "Starting folder", placeholder: "Choose a drive or folder",
      help: "Subfolders are included. Files are read for metadata only." };
  }
  if (kind === "share") {
    return { label: "Share path", placeholder: PLATFORM_TEXTS.sharePlaceholder, help: PLATFORM_TEXTS.shareHelp };
  }
  return { label: "Remote starting folder", placeholder: platform === "windows" ? "C:\\Users" : "/home" };
}

interface RootFieldProps {
  kind: SourceKind;
  platform: RemotePlatform;
  root: string;
  disabled: boolean;
  onChange: (value: string) => void;
  onPick: () => void;
}

// The starting folder; a remote folder is typed, since the native chooser sees only this machine.
export function RootField({ kind, platform, root, disabled, onChange, onPick }: RootFieldProps) {
  const texts = root_texts(kind, platform);
  return (
    <>
      <FormField label={texts.label}>
        {(id) => (
          <div className="field-with-button">
            <input id={id} className="text-field" type="text" required placeholder={texts.placeholder} value={root}
              disabled={disabled} onChange={(event) => onChange(event.target.value)} />
            {kind !== "ssh" && <BrowseButton disabled={!in_desktop_shell || disabled} onClick={onPick} />}
          </div>
        )}
      </FormField>
      {texts.help !== undefined && (
        <p className="field-help">
          <Info size={12} aria-hidden="true" />
          {texts.help}
        </p>
      )}
    </>
  );
}
