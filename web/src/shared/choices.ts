// The user's choices of view, size measure and colour theme.
export type ViewMode = "map" | "list" | "tree";
export type SizeMetric = "logical" | "allocated";
export type ThemeChoice = "light" | "dark" | "system";
