import { find_bridge } from "./bridge";

// Decided once when the script starts: the shell injects its bridge before any page script runs,
// so a bridge that turns up later is not the shell's.
export const in_desktop_shell: boolean = find_bridge() !== undefined;
