import { useRef } from "react";
import Search from "lucide-react/icons/search";
import X from "lucide-react/icons/x";

export interface ListToolbarProps {
  heading: string;
  badge: string;
  searchText: string;
  onSearch: (text: string) => void;
}

export function ListToolbar({ heading, badge, searchText, onSearch }: ListToolbarProps) {
  const searchBox = useRef<HTMLInputElement>(null);
  return (
    <div className="list-toolbar">
      <div className="list-heading">
        <h2>{heading}</h2>
        <span className="count-badge tabular">{badge}</span>
      </div>
      <div className="search-box">
        <Search className="search-icon" size={13} aria-hidden="true" />
        <input
          ref={searchBox}
          type="search"
          placeholder="Search discovered items…"
          aria-label="Search names across this scan"
          value={searchText}
          onChange={(event) => onSearch(event.target.value)}
        />
        {searchText !== "" && (
          <button
            type="button"
            className="search-clear"
            aria-label="Clear search"
            onClick={() => {
              // The button goes with the text: the focus goes back to the box, not to the page body.
              searchBox.current?.focus();
              onSearch("");
            }}
          >
            <X size={12} aria-hidden="true" />
          </button>
        )}
      </div>
    </div>
  );
}
