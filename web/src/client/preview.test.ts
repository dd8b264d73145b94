import { describe, expect, it } from "vitest";
import { in_desktop_shell } from "./in_desktop_shell";
import { invoke_command } from "./invoke_command";

describe("client layer in the browser preview", () => {
  it("is not in the desktop shell, even when a bridge appears after start", async () => {
    window.__KESTOVA_IPC__ = { invoke: async () => "late" };
    expect(in_desktop_shell).toBe(false);
    delete window.__KESTOVA_IPC__;
  });

  it("fails a command as a rejected promise rather than a throw", async () => {
    await expect(invoke_command("list_scans")).rejects.toBeInstanceOf(Error);
  });
});
