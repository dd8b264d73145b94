import LoaderCircle from "lucide-react/icons/loader-circle";

export interface EmptyListProps {
  loading: boolean;
  searchActive: boolean;
  running: boolean;
}

export function EmptyList({ loading, searchActive, running }: EmptyListProps) {
  if (loading) {
    return (
      <div className="empty-list">
        <LoaderCircle className="spin" size={17} aria-hidden="true" />
        <strong>Reading this folder…</strong>
      </div>
    );
  }
  const [title, line] = searchActive
    ? ["No items match your search", "Try a different name."]
    : [running ? "Discovering files and folders…" : "No items in this folder", "Accessible items will appear here."];
  return (
    <div className="empty-list">
      <strong>{title}</strong>
      <span>{line}</span>
    </div>
  );
}
