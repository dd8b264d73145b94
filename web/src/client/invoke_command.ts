import { find_bridge } from "./bridge";

// Every backend call of the page goes through here. The promise rejects with the backend's message text.
export function invoke_command<T = unknown>(name: string, args: object = {}): Promise<T> {
  const bridge = find_bridge();
  if (bridge === undefined) {
    // Only reachable by a caller that forgot to check in_desktop_shell; fail as a rejected promise, not a throw.
    return Promise.reject(new Error("The desktop bridge is not available in this window."));
  }
  return bridge.invoke(name, args) as Promise<T>;
}
