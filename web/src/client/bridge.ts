// The desktop shell injects this object before the page's script runs. Its presence is what tells the page that
// it runs inside the application window rather than in a plain browser.
export interface KestovaBridge {
  // Resolves with the command's parsed JSON answer; rejects with the backend's error text as a plain string.
  invoke(name: string, args: object): Promise<unknown>;
}

declare global {
  interface Window {
    __KESTOVA_IPC__?: KestovaBridge;
  }
}

export function find_bridge(): KestovaBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__KESTOVA_IPC__;
}
