import type { KestovaBridge } from "../client/bridge";

export interface BridgeCall {
  name: string;
  args: object;
}

export interface FakeBridge extends KestovaBridge {
  calls: BridgeCall[];
}

// A stand-in for the shell's bridge. `answer` returns (or resolves with) the command's answer;
// throwing a string rejects the call with that text, as the shell does with the backend's message.
export function make_fake_bridge(answer: (name: string, args: object) => unknown): FakeBridge {
  const calls: BridgeCall[] = [];
  return {
    calls,
    async invoke(name: string, args: object) {
      calls.push({ name, args });
      return answer(name, args);
    },
  };
}

// Components decide in_desktop_shell when their modules load, so install the bridge before any import:
//   const bridge = await vi.hoisted(async () => (await import("../test/fake_bridge")).install_fake_bridge(...));
export function install_fake_bridge(answer: (name: string, args: object) => unknown): FakeBridge {
  const bridge = make_fake_bridge(answer);
  window.__KESTOVA_IPC__ = bridge;
  return bridge;
}
