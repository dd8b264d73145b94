import { describe, expect, it } from "vitest";
import type { HostProbe } from "../shared/records";
import { build_scan_request, can_start_scan, fresh_form, type BusyAction, type ScanForm } from "./scan_form";

const TRUSTED: HostProbe = {
  host: "h", port: 22, fingerprint: "SHA256:x", keyLine: "h ssh-ed25519 AAAA", trusted: true,
};
const UNTRUSTED: HostProbe = { ...TRUSTED, trusted: false };

const SSH_FORM: ScanForm = { ...fresh_form("ssh", ""), host: "nas.example.com", username: "ada", root: "/srv" };

describe("can_start_scan", () => {
  const ready: { inDesktopShell: boolean; busy: BusyAction; probe: HostProbe | null } =
    { inDesktopShell: true, busy: "none", probe: TRUSTED };

  it.each<[string, Partial<ScanForm>, Partial<typeof ready>, boolean]>([
    ["a trusted SSH host on port 22", {}, {}, true],
    ["port 1", { port: "1" }, {}, true],
    ["port 65535", { port: "65535" }, {}, true],
    ["port 0", { port: "0" }, {}, false],
    ["port 65536", { port: "65536" }, {}, false],
    ["an empty port", { port: "" }, {}, false],
    ["a blank host", { host: "   " }, {}, false],
    ["a blank user name", { username: " " }, {}, false],
    ["a blank root", { root: "  " }, {}, false],
    ["an untrusted probe", {}, { probe: UNTRUSTED }, false],
    ["no probe", {}, { probe: null }, false],
    ["a busy dialog", {}, { busy: "verify" }, false],
    ["the browser preview", {}, { inDesktopShell: false }, false],
  ])("%s: %s", (_case, formChange, contextChange, expected) => {
    expect(can_start_scan({ ...SSH_FORM, ...formChange }, { ...ready, ...contextChange })).toBe(expected);
  });

  it("asks nothing of the SSH fields or the probe for a local or share scan", () => {
    const context = { inDesktopShell: true, busy: "none" as BusyAction, probe: null };
    expect(can_start_scan({ ...fresh_form("local", "/home/ada"), port: "0" }, context)).toBe(true);
    expect(can_start_scan({ ...fresh_form("share", ""), root: "/mnt/nas" }, context)).toBe(true);
    expect(can_start_scan(fresh_form("share", ""), context)).toBe(false);
  });
});

describe("build_scan_request", () => {
  it.each<[string, ScanForm, object]>([
    ["local carries only kind and root", { ...SSH_FORM, kind: "local", root: "  /home/ada  " },
      { kind: "local", root: "/home/ada" }],
    ["share carries only kind and root", { ...SSH_FORM, kind: "share", root: "/mnt/nas " },
      { kind: "share", root: "/mnt/nas" }],
    ["ssh without a key has no keyPath key",
      { ...SSH_FORM, host: " nas.example.com ", username: " ada ", port: "2222" },
      { kind: "ssh", root: "/srv", host: "nas.example.com", port: 2222, username: "ada", platform: "linux" }],
    ["ssh with a key field of blanks has no keyPath key", { ...SSH_FORM, keyPath: "   " },
      { kind: "ssh", root: "/srv", host: "nas.example.com", port: 22, username: "ada", platform: "linux" }],
    ["ssh with a key", { ...SSH_FORM, keyPath: " /home/ada/.ssh/id_ed25519 ", platform: "windows", root: "C:\\" },
      { kind: "ssh", root: "C:\\", host: "nas.example.com", port: 22, username: "ada",
        keyPath: "/home/ada/.ssh/id_ed25519", platform: "windows" }],
  ])("%s", (_case, form, expected) => {
    const request = build_scan_request(form);
    // The key order is the record's own field order.
    expect(JSON.stringify(request)).toBe(JSON.stringify(expected));
  });
});
