import { useLayoutEffect, useState } from "react";

const THEME_KEY = "kestova-theme";
const DARK_QUERY = "(prefers-color-scheme: dark)";

function stored_theme(): string {
  try {
    return window.localStorage.getItem(THEME_KEY) ?? "dark";
  } catch {
    return "dark";
  }
}

function system_prefers_dark(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia(DARK_QUERY).matches;
}

// "system" follows the operating system; any other value, even one this page does not know, is applied as it is,
// and the style sheet shows the dark look for everything but "light".
export function apply_theme(theme: string): void {
  const applied = theme === "system" ? (system_prefers_dark() ? "dark" : "light") : theme;
  document.documentElement.setAttribute("data-theme", applied);
  try {
    window.localStorage.setItem(THEME_KEY, theme);
  } catch {
    // Storage can be switched off; the theme still applies for this session.
  }
}

export function use_theme(): [string, (theme: string) => void] {
  const [theme, setTheme] = useState(stored_theme);

  // Before the first paint, so a stored light theme does not flash dark at start.
  useLayoutEffect(() => {
    apply_theme(theme);
    if (theme !== "system" || typeof window.matchMedia !== "function") return;
    const query = window.matchMedia(DARK_QUERY);
    const follow = () => apply_theme("system");
    query.addEventListener("change", follow);
    return () => query.removeEventListener("change", follow);
  }, [theme]);

  return [theme, setTheme];
}
