import Monitor from "lucide-react/icons/monitor";
import Moon from "lucide-react/icons/moon";
import Sun from "lucide-react/icons/sun";
import type { ThemeChoice } from "../shared/choices";

const THEME_BUTTONS = [
  { theme: "light", label: "Light", Icon: Sun },
  { theme: "dark", label: "Dark", Icon: Moon },
  { theme: "system", label: "System", Icon: Monitor },
] as const satisfies readonly { theme: ThemeChoice; label: string; Icon: unknown }[];

export function ThemeSwitch({ theme, onTheme }: { theme: string; onTheme: (theme: string) => void }) {
  return (
    <div className="theme-switch" role="group" aria-label="Color theme">
      {THEME_BUTTONS.map(({ theme: choice, label, Icon }) => {
        const pressed = theme === choice;
        return (
          <button
            key={choice}
            type="button"
            className={pressed ? "active" : undefined}
            aria-pressed={pressed}
            aria-label={`${label} theme`}
            title={`${label} theme`}
            onClick={() => onTheme(choice)}
          >
            <Icon size={14} aria-hidden="true" />
          </button>
        );
      })}
    </div>
  );
}
