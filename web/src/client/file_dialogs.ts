import { invoke_command } from "./invoke_command";

export interface OpenDialogOptions {
  directory?: boolean;
  multiple?: boolean;
  title?: string;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

// The native dialogs answer a path, or null when the user cancels; the page speaks of a cancel as undefined.
async function run_dialog(command: string, options: object): Promise<string | undefined> {
  const chosen = await invoke_command<string | null>(command, { options: Object.freeze(options) });
  return chosen ?? undefined;
}

export function open_file_dialog(options: OpenDialogOptions): Promise<string | undefined> {
  return run_dialog("plugin:dialog|open", options);
}

export function save_file_dialog(options: SaveDialogOptions): Promise<string | undefined> {
  return run_dialog("plugin:dialog|save", options);
}
