import { describe, expect, it, vi } from "vitest";
import type { FakeBridge } from "../test/fake_bridge";

// The bridge must be on the window before the client modules load, as the shell injects it at document start.
const bridge: FakeBridge = await vi.hoisted(async () => {
  const { install_fake_bridge } = await import("../test/fake_bridge");
  return install_fake_bridge((name, args) => {
    if (name === "get_scan") throw "Scan not found.";
    if (name === "plugin:dialog|open") return "/home/ada/photos";
    if (name === "plugin:dialog|save") return null;
    return { name, args };
  });
});

import { open_file_dialog, save_file_dialog } from "./file_dialogs";
import { in_desktop_shell } from "./in_desktop_shell";
import { invoke_command } from "./invoke_command";

describe("client layer with the shell's bridge", () => {
  it("detects the desktop shell", () => {
    expect(in_desktop_shell).toBe(true);
  });

  it("passes the name and arguments through and answers the bridge's answer", async () => {
    await expect(invoke_command("browse", { scanId: "s", nodeId: 0 })).resolves.toEqual({
      name: "browse",
      args: { scanId: "s", nodeId: 0 },
    });
    await expect(invoke_command("list_scans")).resolves.toEqual({ name: "list_scans", args: {} });
  });

  it("rejects with the backend's message text unchanged", async () => {
    await expect(invoke_command("get_scan", { scanId: "x" })).rejects.toBe("Scan not found.");
  });

  it("sends the dialogs their frozen options and maps a cancel to undefined", async () => {
    const openOptions = { directory: true, multiple: false, title: "Choose a folder" };
    await expect(open_file_dialog(openOptions)).resolves.toBe("/home/ada/photos");
    const saveOptions = { title: "Export", defaultPath: "a.json", filters: [{ name: "JSON", extensions: ["json"] }] };
    await expect(save_file_dialog(saveOptions)).resolves.toBeUndefined();

    const dialogCalls = bridge.calls.filter((call) => call.name.startsWith("plugin:dialog|"));
    expect(dialogCalls).toEqual([
      { name: "plugin:dialog|open", args: { options: openOptions } },
      { name: "plugin:dialog|save", args: { options: saveOptions } },
    ]);
    expect(Object.keys(dialogCalls[0].args)).toEqual(["options"]);
    expect(Object.isFrozen((dialogCalls[0].args as { options: object }).options)).toBe(true);
  });
});
