import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ScanInfo } from "../shared/records";

const backend = await vi.hoisted(async () => {
  const { install_fake_bridge } = await import("../test/fake_bridge");
  const state = { handle: (_name: string, _args: Record<string, unknown>): unknown => undefined };
  const bridge = install_fake_bridge((name, args) => state.handle(name, args as Record<string, unknown>));
  return { state, bridge };
});

// The dialogs are their own components; here it is enough to see that the shell opens them with the right props.
vi.mock("../dialogs/NewScanDialog", () => ({
  NewScanDialog: (props: { initialKind: string; initialRoot: string; onStarted: (scan: unknown) => void }) => (
    <div role="dialog" aria-label="New scan">
      {props.initialKind} {props.initialRoot}
    </div>
  ),
}));

import { AppShell } from "./AppShell";
import { make_browse, make_scan } from "../test/test_records";

function count(name: string): number {
  return backend.bridge.calls.filter((call) => call.name === name).length;
}

async function tick(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

function serve(scans: ScanInfo[], extra: (name: string) => unknown = () => null) {
  backend.state.handle = (name) => {
    if (name === "list_scans") return scans;
    if (name === "default_root") return "/home/ada";
    if (name === "get_scan") return scans[0];
    if (name === "browse") return make_browse([]);
    return extra(name);
  };
}

beforeEach(() => {
  vi.useFakeTimers();
  backend.bridge.calls.length = 0;
  localStorage.clear();
  document.documentElement.removeAttribute("data-theme");
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("start-up", () => {
  it("shows the scans in the sidebar and at most three on the home page", async () => {
    const scans = ["a", "b", "c", "d"].map((id, i) =>
      make_scan({
        id,
        rootName: `Scan ${id}`,
        source: { kind: "local", root: `/data/${id}` },
        logicalBytes: String(1024 * (i + 1)),
      }),
    );
    serve(scans);
    render(<AppShell />);
    expect(screen.getByText("Loading scans…")).toBeTruthy();
    await tick();
    expect(document.querySelectorAll(".recent-item")).toHaveLength(4);
    expect(document.querySelectorAll(".home-scan-row")).toHaveLength(3);
    expect(screen.getByText("4 saved scans")).toBeTruthy();
  });

  it("names a scan without a root name by its root in the sidebar; a running scan shows its size so far", async () => {
    const running = make_scan({ rootName: "", status: "scanning", logicalBytes: "1536" });
    serve([running]);
    render(<AppShell />);
    await tick();
    const item = document.querySelector(".recent-item")!;
    expect(item.querySelector(".recent-copy")!.textContent).toBe("/home/ada/PhotosMar 5 · Scanning");
    expect(item.querySelector(".live-dot")).not.toBeNull();
    const row = document.querySelector(".home-scan-row")!;
    expect(row.querySelector(".home-scan-copy strong")!.textContent).toBe("");
    expect(row.querySelector(".home-scan-size")!.textContent).toBe("1.5 KB");
    expect(row.querySelector(".status-pill.scanning .spin")).not.toBeNull();
    expect(screen.getByText("1 saved scan")).toBeTruthy();
  });

  it("applies neither answer when one fails, and shows the backend's text", async () => {
    backend.state.handle = (name) => {
      if (name === "default_root") throw "unable to open database file";
      return [make_scan()];
    };
    render(<AppShell />);
    await tick();
    expect(screen.getByRole("alert").textContent).toBe("unable to open database file");
    expect(screen.getByText("Your scans will live here.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Dismiss error" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("waits for both answers even when the first to come is a failure", async () => {
    let answer_list: (scans: ScanInfo[]) => void = () => {};
    backend.state.handle = (name) => {
      if (name === "default_root") throw "unable to open database file";
      return new Promise<ScanInfo[]>((resolve) => (answer_list = resolve));
    };
    render(<AppShell />);
    await tick(1000);
    expect(screen.getByText("Loading scans…")).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
    answer_list([make_scan()]);
    await tick();
    expect(screen.getByRole("alert").textContent).toBe("unable to open database file");
    expect(screen.getByText("Your scans will live here.")).toBeTruthy();
  });
});

describe("the scan-list poll", () => {
  it("runs every 1500 ms, first after 1500 ms, only while a scan runs and none is open", async () => {
    const running = make_scan({ status: "scanning" });
    serve([running]);
    render(<AppShell />);
    await tick();
    expect(count("list_scans")).toBe(1);
    await tick(1499);
    expect(count("list_scans")).toBe(1);
    await tick(1);
    expect(count("list_scans")).toBe(2);

    // Requests are not serialised: a slow answer does not hold back the next request.
    backend.state.handle = (name) => (name === "list_scans" ? new Promise(() => {}) : null);
    await tick(3000);
    expect(count("list_scans")).toBe(4);

    serve([running]);
    fireEvent.click(screen.getByTitle(running.source.root));
    await tick(4500);
    expect(count("list_scans")).toBe(4);
  });

  it("does not run when no scan runs", async () => {
    serve([make_scan()]);
    render(<AppShell />);
    await tick(6000);
    expect(count("list_scans")).toBe(1);
  });
});

describe("open_scan and go_home", () => {
  it("opens a scan from the home page and returns with Overview, clearing the error each way", async () => {
    const scan = make_scan({ rootName: "Photos" });
    serve([scan]);
    backend.state.handle = ((serveScan) => (name: string, args: Record<string, unknown>) => {
      if (name === "browse" && count("browse") === 1) throw "Folder not found in this scan.";
      return serveScan(name, args);
    })(backend.state.handle);
    render(<AppShell />);
    await tick();
    fireEvent.click(document.querySelector(".home-scan-row")!);
    await tick();
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Photos");
    expect(screen.getByRole("button", { name: "Overview" }).className).toBe("nav-item");
    expect(screen.getByRole("alert").textContent).toBe("Folder not found in this scan.");

    fireEvent.click(screen.getByRole("button", { name: "Overview" }));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByText("Where would you like to start?")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Overview" }).className).toBe("nav-item active");
  });
});

describe("the + shortcut", () => {
  function press_plus(target: Element, init: KeyboardEventInit = {}) {
    return fireEvent.keyDown(target, { key: "+", ...init });
  }

  it.each([
    ["the page body", () => document.body, {}, true],
    ["the page body with Shift", () => document.body, { shiftKey: true }, true],
    ["the page body with Control", () => document.body, { ctrlKey: true }, false],
    ["an input", () => document.querySelector("#field")!, {}, false],
    ["a contenteditable element", () => document.querySelector("#editable span")!, {}, false],
    ["an element inside a dialog", () => document.querySelector("#in-dialog")!, {}, false],
  ])("pressed on %s", async (_case, target, init, opens) => {
    serve([]);
    render(
      <>
        <AppShell />
        <input id="field" />
        <div id="editable" contentEditable="true" suppressContentEditableWarning>
          <span>text</span>
        </div>
        <div role="dialog">
          <button id="in-dialog" type="button" />
        </div>
      </>,
    );
    await tick();
    const notPrevented = press_plus(target(), init);
    const dialog = screen.queryByRole("dialog", { name: "New scan" });
    expect(dialog !== null).toBe(opens);
    expect(notPrevented).toBe(!opens);
    if (opens) expect(dialog!.textContent).toBe("local /home/ada");
  });

  it("opens nothing while a dialog is open, even with the focus on the page body", async () => {
    serve([]);
    render(<AppShell />);
    await tick();
    fireEvent.click(screen.getByRole("button", { name: "About Kestova" }));
    fireEvent.click(document.querySelector(".modal-backdrop")!);
    (document.activeElement as HTMLElement).blur();
    expect(press_plus(document.body)).toBe(true);
    expect(screen.getAllByRole("dialog")).toHaveLength(1);
    expect(screen.getByRole("dialog", { name: "A little room to breathe." })).toBeTruthy();
  });

  it("opens the dialog on the local source from New scan, whose key hint is its shortcut", async () => {
    serve([]);
    render(<AppShell />);
    await tick();
    const button = screen.getByRole("button", { name: "New scan" });
    expect(button.getAttribute("aria-keyshortcuts")).toBe("+");
    fireEvent.click(button);
    expect(screen.getByRole("dialog", { name: "New scan" }).textContent).toBe("local /home/ada");
  });

  it("opens the dialog from a source card on its own kind", async () => {
    serve([]);
    render(<AppShell />);
    await tick();
    fireEvent.click(screen.getByRole("button", { name: /Over SSH/ }));
    expect(screen.getByRole("dialog", { name: "New scan" }).textContent).toContain("ssh");
  });
});

describe("colour theme", () => {
  function pressed_themes() {
    const group = screen.getByRole("group", { name: "Color theme" });
    return within(group)
      .getAllByRole("button")
      .filter((button) => button.getAttribute("aria-pressed") === "true")
      .map((button) => button.getAttribute("aria-label"));
  }

  it("starts dark, and stores and applies the chosen theme", async () => {
    serve([]);
    render(<AppShell />);
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    expect(pressed_themes()).toEqual(["Dark theme"]);
    fireEvent.click(screen.getByRole("button", { name: "Light theme" }));
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    expect(localStorage.getItem("kestova-theme")).toBe("light");
    expect(pressed_themes()).toEqual(["Light theme"]);
  });

  it("applies an unknown stored value unchanged, with no theme pressed", () => {
    localStorage.setItem("kestova-theme", "sepia");
    serve([]);
    render(<AppShell />);
    expect(document.documentElement.getAttribute("data-theme")).toBe("sepia");
    expect(pressed_themes()).toEqual([]);
  });

  it("follows the system scheme live while the theme is system", () => {
    const listeners: (() => void)[] = [];
    const query = {
      matches: true,
      addEventListener: (_: string, listener: () => void) => listeners.push(listener),
      removeEventListener: () => {},
    };
    vi.stubGlobal("matchMedia", () => query);
    localStorage.setItem("kestova-theme", "system");
    serve([]);
    render(<AppShell />);
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    query.matches = false;
    act(() => listeners.forEach((listener) => listener()));
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    expect(localStorage.getItem("kestova-theme")).toBe("system");
    vi.unstubAllGlobals();
  });
});

describe("notices", () => {
  it("shows for 5000 ms; the same text again does not extend it, a new one does", async () => {
    const running = make_scan({ status: "scanning" });
    serve([running], (name) => (name === "plugin:dialog|save" ? "/tmp/report.json" : null));
    render(<AppShell />);
    await tick();
    fireEvent.click(screen.getByTitle(running.source.root));
    await tick();
    const stop = screen.getByRole("button", { name: "Stop scan" });

    fireEvent.click(stop);
    await tick();
    expect(screen.getByRole("status").textContent).toBe("Stopping the scan. Discovered results are kept.");
    await tick(3000);
    fireEvent.click(stop);
    await tick();
    await tick(2000);
    expect(screen.queryByRole("status")).toBeNull();

    fireEvent.click(stop);
    await tick();
    await tick(3000);
    fireEvent.click(screen.getByRole("button", { name: "Export JSON" }));
    await tick();
    await tick(4900);
    expect(screen.getByRole("status").textContent).toBe("Your JSON report has been exported.");
    await tick(100);
    expect(screen.queryByRole("status")).toBeNull();
    expect(backend.bridge.calls.find((call) => call.name === "export_scan")?.args).toEqual({
      scanId: "scan-1",
      path: "/tmp/report.json",
    });
  });
});
