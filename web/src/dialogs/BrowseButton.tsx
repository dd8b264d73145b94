import FolderOpen from "lucide-react/icons/folder-open";

interface BrowseButtonProps {
  disabled: boolean;
  onClick: () => void;
}

export function BrowseButton({ disabled, onClick }: BrowseButtonProps) {
  return (
    <button type="button" className="button browse-button" disabled={disabled} onClick={onClick}>
      <FolderOpen size={14} aria-hidden="true" />
      Browse
    </button>
  );
}
