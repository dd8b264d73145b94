import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { FakeBridge } from "../test/fake_bridge";

type Handler = (args: Record<string, unknown>) => unknown;

const backend: { bridge: FakeBridge; handlers: Record<string, Handler> } = await vi.hoisted(async () => {
  const { install_fake_bridge } = await import("../test/fake_bridge");
  const state = { handlers: {} as Record<string, (args: Record<string, unknown>) => unknown> };
  const bridge = install_fake_bridge((name, args) => {
    const handler = state.handlers[name];
    if (handler === undefined) throw `no answer for ${name}`;
    return handler(args as Record<string, unknown>);
  });
  return Object.assign(state, { bridge });
});

import type { HostProbe, ScanInfo } from "../shared/records";
import { NewScanDialog } from "./NewScanDialog";

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

const PROBE: HostProbe = {
  host: "nas.example.com",
  port: 22,
  fingerprint: "SHA256:abcDEF123",
  keyLine: "nas.example.com ssh-ed25519 AAAAC3NzaC1lZDI1NTE5",
  trusted: false,
};
const STARTED = { id: "scan-1", status: "scanning" } as ScanInfo;

function open_dialog(props: Partial<Parameters<typeof NewScanDialog>[0]> = {}) {
  const onClose = vi.fn();
  const onStarted = vi.fn();
  const view = render(
    <NewScanDialog initialKind="local" initialRoot="/home/ada" onClose={onClose} onStarted={onStarted} {...props} />,
  );
  return { ...view, onClose, onStarted };
}

const field = (name: string | RegExp) => screen.getByLabelText(name) as HTMLInputElement;
const button = (name: string | RegExp) => screen.getByRole("button", { name }) as HTMLButtonElement;
const tab = (name: string) => screen.getByRole("tab", { name }) as HTMLButtonElement;
const type = (name: string | RegExp, value: string) => fireEvent.change(field(name), { target: { value } });
const calls = (name: string) => backend.bridge.calls.filter((call) => call.name === name).map((call) => call.args);

async function settle() {
  await act(async () => {});
}

// Fills the SSH tab and verifies and trusts the host, ready to start.
async function trusted_ssh_form() {
  backend.handlers.probe_host = () => PROBE;
  backend.handlers.trust_host = () => null;
  fireEvent.click(tab("SSH connection"));
  type("Host", "nas.example.com");
  type("Username", "ada");
  fireEvent.click(button("Verify host"));
  await settle();
  fireEvent.click(button("Trust this host"));
  await settle();
}

beforeEach(() => {
  backend.bridge.calls.length = 0;
  backend.handlers = {};
});
afterEach(cleanup);

describe("NewScanDialog fields", () => {
  it("starts on the given source with its own fields and texts", () => {
    open_dialog();
    expect(screen.getByRole("dialog", { name: "Where should we look?" })).toBeTruthy();
    const tabs = within(screen.getByRole("tablist", { name: "Scan source" })).getAllByRole("tab");
    expect(tabs.map((each) => each.textContent)).toEqual(["This device", "Network share", "SSH connection"]);
    expect(tab("This device").className).toContain("active");
    expect(tab("This device").getAttribute("aria-selected")).toBe("true");
    expect(field("Starting folder").value).toBe("/home/ada");
    expect(screen.getByText("Subfolders are included. Files are read for metadata only.")).toBeTruthy();
    expect(screen.queryByLabelText("Host")).toBeNull();
    expect(button("Start scanning").disabled).toBe(false);
  });

  it("shows the share wording of the platform the page is built for", () => {
    const windows = process.env.KESTOVA_PLATFORM === "windows";
    open_dialog({ initialKind: "share" });
    expect(field("Share path").value).toBe("");
    expect(field("Share path").placeholder).toBe(windows ? "\\\\server\\share\\folder" : "/mnt/share/folder");
    const help = windows
      ? "Uses your existing Windows permissions and connected shares."
      : "Uses your existing permissions and mounted shares.";
    expect(screen.getByText(help)).toBeTruthy();
  });

  it("starts every opening with fresh fields", () => {
    const first = open_dialog({ initialKind: "ssh" });
    type("Host", "nas.example.com");
    type("Remote starting folder", "/srv");
    first.unmount();
    open_dialog({ initialKind: "ssh" });
    expect(field("Host").value).toBe("");
    expect(field("Port").value).toBe("22");
    expect(field("Remote starting folder").value).toBe("/");
  });

  it("keeps the SSH fields across tab switches and resets the root at each switch", () => {
    open_dialog();
    fireEvent.click(tab("SSH connection"));
    type("Host", "nas.example.com");
    type("Port", "2222");
    type("Username", "ada");
    type(/Private key/, "/root/key");
    fireEvent.change(field("Remote system"), { target: { value: "windows" } });
    type("Remote starting folder", "D:\\data");
    fireEvent.click(tab("This device"));
    type("Starting folder", "/tmp/typed");
    fireEvent.click(tab("Network share"));
    expect(field("Share path").value).toBe("");
    fireEvent.click(tab("This device"));
    expect(field("Starting folder").value).toBe("/home/ada");
    fireEvent.click(tab("SSH connection"));
    expect([field("Host").value, field("Port").value, field("Username").value, field(/Private key/).value])
      .toEqual(["nas.example.com", "2222", "ada", "/root/key"]);
    expect(field("Remote system").value).toBe("windows");
    expect(field("Remote starting folder").value).toBe("C:\\");
  });

  it("resets the remote root when the platform changes, even after typing", () => {
    open_dialog({ initialKind: "ssh" });
    expect(field("Remote starting folder").placeholder).toBe("/home");
    type("Remote starting folder", "/srv/data");
    fireEvent.change(field("Remote system"), { target: { value: "windows" } });
    expect(field("Remote starting folder").value).toBe("C:\\");
    expect(field("Remote starting folder").placeholder).toBe("C:\\Users");
    type("Remote starting folder", "D:\\");
    fireEvent.change(field("Remote system"), { target: { value: "linux" } });
    expect(field("Remote starting folder").value).toBe("/");
  });

  it("fills a late default root only when the local tab is chosen again", () => {
    const view = open_dialog({ initialRoot: "" });
    expect(field("Starting folder").value).toBe("");
    expect(button("Start scanning").disabled).toBe(true);
    view.rerender(
      <NewScanDialog initialKind="local" initialRoot="/home/ada" onClose={view.onClose} onStarted={view.onStarted} />,
    );
    expect(field("Starting folder").value).toBe("");
    fireEvent.click(tab("This device"));
    expect(field("Starting folder").value).toBe("/home/ada");
  });
});

describe("NewScanDialog host verification", () => {
  it("verifies, shows the fingerprint, trusts and then allows the start", async () => {
    const probe = deferred<HostProbe>();
    backend.handlers.probe_host = () => probe.promise;
    backend.handlers.trust_host = () => null;
    open_dialog({ initialKind: "ssh" });
    type("Host", "  nas.example.com ");
    type("Username", "ada");
    expect(screen.getByText("Verify the server’s identity")).toBeTruthy();
    fireEvent.click(button("Verify host"));

    // One action at a time: verifying disables the tabs, the fields and the other buttons.
    expect(button("Verify host").disabled).toBe(true);
    expect(button("Verify host").querySelector(".spin")).not.toBeNull();
    expect(tab("This device").disabled).toBe(true);
    expect(field("Username").disabled).toBe(true);
    expect(button("Browse").disabled).toBe(true);
    await act(async () => probe.resolve(PROBE));

    expect(calls("probe_host")).toEqual([{ host: "nas.example.com", port: 22 }]);
    expect(screen.getByText("SHA256:abcDEF123").tagName).toBe("CODE");
    expect(screen.getByText("Compare this fingerprint with a trusted source before saving it.")).toBeTruthy();
    expect(button("Start scanning").disabled).toBe(true);
    fireEvent.click(button("Trust this host"));
    await settle();

    expect(calls("trust_host")).toEqual([{ host: "nas.example.com", port: 22, keyLine: PROBE.keyLine }]);
    expect(screen.getByText("Host identity verified").closest("section")?.className).toContain("verified");
    expect(screen.queryByRole("button", { name: "Trust this host" })).toBeNull();
    expect(button("Start scanning").disabled).toBe(false);
  });

  it("needs no trust step for a host that is already trusted", async () => {
    backend.handlers.probe_host = () => ({ ...PROBE, trusted: true });
    open_dialog({ initialKind: "ssh" });
    type("Host", "nas.example.com");
    type("Username", "ada");
    fireEvent.click(button("Verify host"));
    await settle();
    expect(screen.getByText("Host identity verified")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Trust this host" })).toBeNull();
    expect(button("Start scanning").disabled).toBe(false);
  });

  it("clears the verification when the host or port changes, not for the user name, key or platform", async () => {
    open_dialog();
    await trusted_ssh_form();
    type("Username", "grace");
    type(/Private key/, "/root/key");
    fireEvent.change(field("Remote system"), { target: { value: "windows" } });
    expect(screen.getByText("Host identity verified")).toBeTruthy();
    type("Host", "nas2.example.com");
    expect(screen.getByRole("button", { name: "Verify host" })).toBeTruthy();
    expect(button("Start scanning").disabled).toBe(true);

    await trusted_ssh_form();
    type("Port", "2200");
    expect(screen.getByText("Verify the server’s identity")).toBeTruthy();
  });

  it.each(["0", "65536", ""])("disables Verify host and the start for the port %j", async (port) => {
    open_dialog();
    await trusted_ssh_form();
    type("Port", port);
    expect(button("Verify host").disabled).toBe(true);
    expect(button("Start scanning").disabled).toBe(true);
  });

  it("shows a failed probe or trust in the dialog's notice and clears busy", async () => {
    backend.handlers.probe_host = () => {
      throw "The host returned no supported SSH host key.";
    };
    open_dialog({ initialKind: "ssh" });
    type("Host", "nas.example.com");
    fireEvent.click(button("Verify host"));
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("The host returned no supported SSH host key.");
    expect(button("Verify host").disabled).toBe(false);

    backend.handlers.probe_host = () => PROBE;
    backend.handlers.trust_host = () => {
      throw "A different host key is already trusted. Kestova will not replace it.";
    };
    fireEvent.click(button("Verify host"));
    await settle();
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.click(button("Trust this host"));
    await settle();
    expect(screen.getByRole("alert").textContent).toBe(
      "A different host key is already trusted. Kestova will not replace it.",
    );
    expect(button("Trust this host").disabled).toBe(false);
  });
});

describe("NewScanDialog focus", () => {
  // Presses a button as the keyboard does: the focus is on it when it acts.
  const press = (name: string) => {
    button(name).focus();
    fireEvent.click(button(name));
  };

  it("holds the focus in the dialog while an action runs, then moves it to the next step", async () => {
    const probes = [deferred<HostProbe>(), deferred<HostProbe>()];
    let next = 0;
    backend.handlers.probe_host = () => probes[next++].promise;
    backend.handlers.trust_host = () => null;
    open_dialog({ initialKind: "ssh" });
    type("Host", "nas.example.com");
    type("Username", "ada");
    const dialog = screen.getByRole("dialog");

    press("Verify host");
    await settle();
    expect(document.activeElement).toBe(dialog);
    await act(async () => probes[0].reject("Connection refused"));
    expect(document.activeElement).toBe(button("Verify host"));

    press("Verify host");
    await act(async () => probes[1].resolve(PROBE));
    expect(document.activeElement).toBe(button("Trust this host"));
    press("Trust this host");
    await settle();
    expect(screen.queryByRole("button", { name: "Trust this host" })).toBeNull();
    expect(document.activeElement).toBe(button("Start scanning"));
  });

  it("gives the focus back to the start button after a failed start", async () => {
    backend.handlers.start_scan = () => {
      throw "Another scan is already running.";
    };
    open_dialog();
    fireEvent.click(tab("This device"));
    press("Start scanning");
    // The window's engine takes the focus off a control as it is disabled; jsdom leaves it there.
    act(() => button("Starting scan…").blur());
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("Another scan is already running.");
    expect(document.activeElement).toBe(button("Start scanning"));
  });
});

describe("NewScanDialog source tabs", () => {
  it("are one Tab stop that Left, Right, Home and End move along, each tab controlling the panel it names", () => {
    open_dialog();
    const panel = screen.getByRole("tabpanel", { name: "This device" });
    const tabs = screen.getAllByRole("tab");
    expect(tabs.map((each) => [each.tabIndex, each.getAttribute("aria-controls")])).toEqual([
      [0, panel.id],
      [-1, panel.id],
      [-1, panel.id],
    ]);
    act(() => tab("This device").focus());
    for (const [key, shown] of [
      ["ArrowRight", "Network share"],
      ["End", "SSH connection"],
      ["ArrowRight", "This device"],
      ["ArrowLeft", "SSH connection"],
      ["Home", "This device"],
    ]) {
      expect(fireEvent.keyDown(document.activeElement!, { key })).toBe(false);
      expect([document.activeElement, tab(shown).getAttribute("aria-selected"), tab(shown).tabIndex]).toEqual([
        tab(shown),
        "true",
        0,
      ]);
      expect(screen.getByRole("tabpanel", { name: shown })).toBe(panel);
    }
    expect(field("Starting folder").value).toBe("/home/ada");
  });
});

describe("NewScanDialog pickers", () => {
  it("fills the root or the key from the native dialog and keeps the field on a cancel", async () => {
    const answers = ["/data/photos", null, "/root/.ssh/id_ed25519"];
    backend.handlers["plugin:dialog|open"] = () => answers.shift();
    open_dialog();
    fireEvent.click(button("Browse"));
    await settle();
    expect(field("Starting folder").value).toBe("/data/photos");
    fireEvent.click(button("Browse"));
    await settle();
    expect(field("Starting folder").value).toBe("/data/photos");
    fireEvent.click(tab("SSH connection"));
    fireEvent.click(button("Browse"));
    await settle();
    expect(field(/Private key/).value).toBe("/root/.ssh/id_ed25519");
    expect(calls("plugin:dialog|open")).toEqual([
      { options: { directory: true, multiple: false, title: "Choose a folder to scan" } },
      { options: { directory: true, multiple: false, title: "Choose a folder to scan" } },
      { options: { directory: false, multiple: false, title: "Select SSH private key" } },
    ]);
  });

  it("does not set busy while the picker is open and shows its failure", async () => {
    const chooser = deferred<string>();
    backend.handlers["plugin:dialog|open"] = () => chooser.promise;
    open_dialog();
    fireEvent.click(button("Browse"));
    expect(field("Starting folder").disabled).toBe(false);
    expect(tab("Network share").disabled).toBe(false);
    await act(async () => chooser.reject("The dialog could not open"));
    expect(screen.getByRole("alert").textContent).toBe("The dialog could not open");
  });
});

describe("NewScanDialog start", () => {
  it("sends a local request with the root trimmed and hands the new scan on", async () => {
    backend.handlers.start_scan = () => STARTED;
    const view = open_dialog();
    type("Starting folder", "  /data/photos  ");
    fireEvent.click(button("Start scanning"));
    await settle();
    expect(calls("start_scan")).toEqual([{ request: { kind: "local", root: "/data/photos" } }]);
    expect(view.onStarted).toHaveBeenCalledWith(STARTED);
  });

  it("sends an SSH request without a keyPath key when the key field is blank", async () => {
    backend.handlers.start_scan = () => STARTED;
    open_dialog();
    await trusted_ssh_form();
    type(/Private key/, "   ");
    type("Remote starting folder", " /srv ");
    fireEvent.click(button("Start scanning"));
    await settle();
    const [args] = calls("start_scan") as { request: object }[];
    expect(JSON.stringify(args.request)).toBe(
      '{"kind":"ssh","root":"/srv","host":"nas.example.com","port":22,"username":"ada","platform":"linux"}',
    );
  });

  it("keeps a blank root from starting", () => {
    open_dialog({ initialRoot: "   " });
    expect(button("Start scanning").disabled).toBe(true);
    fireEvent.submit(field("Starting folder").form!);
    expect(calls("start_scan")).toEqual([]);
  });

  it("cannot be closed while starting, and shows a refusal with the fields kept", async () => {
    const start = deferred<ScanInfo>();
    backend.handlers.start_scan = () => start.promise;
    const view = open_dialog();
    fireEvent.click(button("Start scanning"));

    expect(button("Starting scan…").querySelector(".spin")).not.toBeNull();
    expect(field("Starting folder").disabled).toBe(true);
    fireEvent.keyDown(document, { key: "Escape" });
    fireEvent.click(button("Close dialog"));
    expect(view.onClose).not.toHaveBeenCalled();

    await act(async () => start.reject("Another scan is already running."));
    expect(screen.getByRole("alert").textContent).toBe("Another scan is already running.");
    expect(field("Starting folder").value).toBe("/home/ada");
    expect(button("Start scanning").disabled).toBe(false);
    expect(view.onStarted).not.toHaveBeenCalled();
    fireEvent.keyDown(document, { key: "Escape" });
    expect(view.onClose).toHaveBeenCalledTimes(1);
  });

  it("submits from the keyboard under the form's own validation", async () => {
    backend.handlers.start_scan = () => STARTED;
    open_dialog();
    await trusted_ssh_form();
    const form = field("Host").form!;
    // A fraction passes the range check but not the number field's step: the browser stops the submit.
    type("Port", "22.5");
    await trusted_ssh_form();
    act(() => form.requestSubmit());
    await settle();
    expect(calls("start_scan")).toEqual([]);

    type("Port", "22");
    await trusted_ssh_form();
    act(() => form.requestSubmit());
    await settle();
    expect(calls("start_scan")).toHaveLength(1);
  });
});
