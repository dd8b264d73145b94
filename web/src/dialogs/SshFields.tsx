import ChevronDown from "lucide-react/icons/chevron-down";
import { in_desktop_shell } from "../client/in_desktop_shell";
import type { RemotePlatform } from "../shared/records";
import { BrowseButton } from "./BrowseButton";
import { FormField } from "./FormField";
import type { ScanForm } from "./scan_form";
import type { PickTarget, TextField } from "./use_scan_form";

interface SshFieldsProps {
  form: ScanForm;
  disabled: boolean;
  onChange: (field: TextField, value: string) => void;
  onPlatformChange: (platform: RemotePlatform) => void;
  onPick: (target: PickTarget) => void;
}

export function SshFields({ form, disabled, onChange, onPlatformChange, onPick }: SshFieldsProps) {
  return (
    <>
      <div className="field-row">
        <FormField label="Host" className="host-field">
          {(id) => (
            <input id={id} className="text-field" type="text" autoComplete="off" required
              placeholder="server.example.com" value={form.host} disabled={disabled}
              onChange={(event) => onChange("host", event.target.value)} />
          )}
        </FormField>
        <FormField label="Port" className="port-field">
          {(id) => (
            <input id={id} className="text-field" type="number" min="1" max="65535" required value={form.port}
              disabled={disabled} onChange={(event) => onChange("port", event.target.value)} />
          )}
        </FormField>
      </div>
      <FormField label="Username">
        {(id) => (
          <input id={id} className="text-field" type="text" autoComplete="off" required
            placeholder="Your SSH username" value={form.username} disabled={disabled}
            onChange={(event) => onChange("username", event.target.value)} />
        )}
      </FormField>
      <FormField label="Remote system">
        {(id) => (
          <div className="select-field">
            <select id={id} className="text-field" value={form.platform} disabled={disabled}
              onChange={(event) => onPlatformChange(event.target.value as RemotePlatform)}>
              <option value="linux">Linux</option>
              <option value="windows">Windows</option>
            </select>
            <ChevronDown size={14} aria-hidden="true" />
          </div>
        )}
      </FormField>
      <FormField label="Private key " note="optional · uses SSH agent if empty">
        {(id) => (
          <div className="field-with-button">
            <input id={id} className="text-field" type="text" placeholder="Use your SSH agent or select a key"
              value={form.keyPath} disabled={disabled} onChange={(event) => onChange("keyPath", event.target.value)} />
            <BrowseButton disabled={!in_desktop_shell || disabled} onClick={() => onPick("keyPath")} />
          </div>
        )}
      </FormField>
    </>
  );
}
