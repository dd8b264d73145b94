import Copy from "lucide-react/icons/copy";
import File from "lucide-react/icons/file";
import X from "lucide-react/icons/x";
import { useLayoutEffect, useRef } from "react";
import { record_focus, successor_of, type FocusRecord } from "../shared/focus_handoff";
import { format_size } from "../shared/format_size";
import { use_focus_region } from "../shared/use_focus_region";
import type { NodeInfo } from "../shared/records";
import { shown_name } from "../shared/shown_name";
import { ShownName } from "../shared/ShownName";

export interface SelectedFileBarProps {
  file: NodeInfo;
  // Raised by every selection (see ExplorerState.fileSelections).
  selection: number;
  onCopy: () => void;
  onClose: () => void;
}

export function SelectedFileBar({ file, selection, onCopy, onClose }: SelectedFileBarProps) {
  // The item the file was last selected from: closing the bar gives the focus back to it, where it is still shown.
  const opener = useRef<FocusRecord | null>(null);
  useLayoutEffect(() => {
    const active = document.activeElement;
    opener.current = active instanceof HTMLElement && active !== document.body ? record_focus(active) : null;
  }, [selection]);
  const region = use_focus_region<HTMLDivElement>(() => (opener.current === null ? null : successor_of(opener.current)));
  return (
    <div ref={region} className="selected-file">
      <File className="selected-file-icon" size={18} aria-hidden="true" />
      <div className="selected-file-copy">
        <strong>
          <ShownName text={file.name} />
        </strong>
        <span title={shown_name(file.path)}>
          <ShownName text={file.path} />
        </span>
      </div>
      <div className="selected-file-sizes tabular">
        <span>{format_size(file.logicalBytes)} file size</span>
        <span>{format_size(file.allocatedBytes)} on disk</span>
      </div>
      <button type="button" className="button small" onClick={onCopy}>
        <Copy size={13} aria-hidden="true" />
        Copy path
      </button>
      <button type="button" className="icon-button" aria-label="Close file details" onClick={onClose}>
        <X size={15} aria-hidden="true" />
      </button>
    </div>
  );
}
