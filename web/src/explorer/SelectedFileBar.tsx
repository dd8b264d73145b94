import Copy from "lucide-react/icons/copy";
import File from "lucide-react/icons/file";
import X from "lucide-react/icons/x";
import { format_size } from "../shared/format_size";
import type { NodeInfo } from "../shared/records";

export interface SelectedFileBarProps {
  file: NodeInfo;
  onCopy: () => void;
  onClose: () => void;
}

export function SelectedFileBar({ file, onCopy, onClose }: SelectedFileBarProps) {
  return (
    <div className="selected-file">
      <File className="selected-file-icon" size={18} aria-hidden="true" />
      <div className="selected-file-copy">
        <strong>{file.name}</strong>
        <span title={file.path}>{file.path}</span>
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
