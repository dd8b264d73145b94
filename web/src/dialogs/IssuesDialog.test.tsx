import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { FakeBridge } from "../test/fake_bridge";

const backend: { bridge: FakeBridge; answer: (args: { offset: number; limit: number }) => unknown } =
  await vi.hoisted(async () => {
    const { install_fake_bridge } = await import("../test/fake_bridge");
    const state = { answer: (_args: { offset: number; limit: number }): unknown => [] };
    const bridge = install_fake_bridge((_name, args) => state.answer(args as { offset: number; limit: number }));
    return Object.assign(state, { bridge });
  });

import type { IssueInfo, ScanInfo } from "../shared/records";
import { IssuesDialog } from "./IssuesDialog";

const ISSUES: IssueInfo[] = Array.from({ length: 250 }, (_, index) => ({
  path: `photos/broken-${index}`,
  kind: "invalidName",
  message: `name ${index} is not valid Unicode`,
}));

function from_store({ offset, limit }: { offset: number; limit: number }) {
  return ISSUES.slice(offset, offset + limit);
}

function scan_with(issueCount: number): ScanInfo {
  return { id: "scan-1", issueCount, status: "completed" } as ScanInfo;
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((yes) => (resolve = yes));
  return { promise, resolve };
}

// Read straight from the list: role queries over hundreds of items are slow in jsdom.
const shown_items = () => Array.from(screen.getByRole("list", { name: "Reported issues" }).querySelectorAll("li"));
const shown_paths = () => shown_items().map((item) => item.querySelector("strong")?.textContent);
const more_button = () => screen.queryByRole("button", { name: "Show more issues" });
const requests = () => backend.bridge.calls.map((call) => call.args);

async function settle() {
  await act(async () => {});
}

beforeEach(() => {
  backend.bridge.calls.length = 0;
  backend.answer = from_store;
});
afterEach(cleanup);

describe("IssuesDialog paging", () => {
  it("loads 100 at a time until every counted issue is shown", async () => {
    render(<IssuesDialog scan={scan_with(250)} onClose={() => {}} />);
    expect(screen.getByRole("dialog", { name: "Scan issues" }).className).toContain("issues-modal");
    expect(screen.getByText("Loading issues…")).toBeTruthy();
    expect(more_button()).toBeNull();
    await settle();
    expect(shown_paths()).toHaveLength(100);
    expect(screen.getByText("250 reported issues")).toBeTruthy();

    fireEvent.click(more_button()!);
    await settle();
    expect(shown_paths()).toHaveLength(200);
    fireEvent.click(more_button()!);
    await settle();
    expect(shown_paths()).toEqual(ISSUES.map((issue) => issue.path));
    expect(more_button()).toBeNull();
    expect(requests()).toEqual([0, 100, 200].map((offset) => ({ scanId: "scan-1", offset, limit: 100 })));
  });

  it("offers more while a running scan counts more issues than are loaded", async () => {
    backend.answer = () => ISSUES.slice(0, 3);
    const view = render(<IssuesDialog scan={scan_with(3)} onClose={() => {}} />);
    await settle();
    expect(more_button()).toBeNull();
    view.rerender(<IssuesDialog scan={scan_with(5)} onClose={() => {}} />);
    expect(screen.getByText("5 reported issues")).toBeTruthy();
    backend.answer = () => ISSUES.slice(3, 5);
    fireEvent.click(more_button()!);
    await settle();
    expect(requests().at(-1)).toEqual({ scanId: "scan-1", offset: 3, limit: 100 });
    expect(shown_paths()).toHaveLength(5);
  });

  it("fetches the first page again after it came back empty, replacing the list", async () => {
    backend.answer = () => [];
    render(<IssuesDialog scan={scan_with(2)} onClose={() => {}} />);
    await settle();
    // Two are counted, so the dialog does not say there are none.
    expect(screen.queryByText("No issues have been reported.")).toBeNull();
    backend.answer = () => ISSUES.slice(0, 2);
    fireEvent.click(more_button()!);
    await settle();
    expect(more_button()).toBeNull();
    expect(requests().map((args) => (args as { offset: number }).offset)).toEqual([0, 0]);
    expect(shown_paths()).toHaveLength(2);
  });

  it("keeps the error and the issues loaded so far, and retries the same offset", async () => {
    backend.answer = () => {
      throw "database is locked";
    };
    render(<IssuesDialog scan={scan_with(250)} onClose={() => {}} />);
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("database is locked");
    expect(screen.getByText("250 reported issues")).toBeTruthy();
    expect(screen.queryByText("No issues have been reported.")).toBeNull();
    backend.answer = from_store;
    fireEvent.click(more_button()!);
    await settle();
    expect(shown_paths()).toHaveLength(100);
    backend.answer = () => {
      throw "database is locked";
    };
    fireEvent.click(more_button()!);
    await settle();
    backend.answer = from_store;
    fireEvent.click(more_button()!);
    await settle();
    expect(requests().map((args) => (args as { offset: number }).offset)).toEqual([0, 0, 100, 100]);
    expect(shown_paths()).toHaveLength(200);
    // The notice stays until the dialog closes.
    expect(screen.getByRole("alert").textContent).toBe("database is locked");
  });

  it("drops the answer of a superseded request", async () => {
    const pages = [deferred<IssueInfo[]>(), deferred<IssueInfo[]>()];
    let next = 0;
    backend.answer = () => pages[next++].promise;
    // Strict mode runs the fetch twice; the first request is superseded by the second.
    render(
      <StrictMode>
        <IssuesDialog scan={scan_with(1)} onClose={() => {}} />
      </StrictMode>,
    );
    expect(next).toBe(2);
    await act(async () => pages[1].resolve([ISSUES[1]]));
    await act(async () => pages[0].resolve([ISSUES[0]]));
    expect(shown_paths()).toEqual([ISSUES[1].path]);
  });

  it("starts again from the first page of another scan, showing none of the previous scan's issues", async () => {
    const other: IssueInfo[] = [{ path: "music/a", kind: "ioError", message: "read failed" }];
    backend.answer = (args) => ((args as { scanId?: string }).scanId === "scan-2" ? other : from_store(args));
    const view = render(<IssuesDialog scan={scan_with(250)} onClose={() => {}} />);
    await settle();
    fireEvent.click(more_button()!);
    await settle();
    expect(shown_paths()).toHaveLength(200);

    view.rerender(<IssuesDialog scan={{ ...scan_with(1), id: "scan-2" }} onClose={() => {}} />);
    expect(shown_paths()).toEqual([]);
    await settle();
    expect(shown_paths()).toEqual(["music/a"]);
    expect(requests().at(-1)).toEqual({ scanId: "scan-2", offset: 0, limit: 100 });
    expect(more_button()).toBeNull();
  });

  it("keeps the focus in the dialog while more load, then gives it back to Show more issues", async () => {
    const pages = [deferred<IssueInfo[]>(), deferred<IssueInfo[]>(), deferred<IssueInfo[]>()];
    let next = 0;
    backend.answer = () => pages[next++].promise;
    render(<IssuesDialog scan={scan_with(250)} onClose={() => {}} />);
    await act(async () => pages[0].resolve(ISSUES.slice(0, 100)));
    const dialog = screen.getByRole("dialog");
    more_button()!.focus();
    fireEvent.click(more_button()!);
    await settle();
    expect(more_button()).toBeNull();
    expect(document.activeElement).toBe(dialog);
    await act(async () => pages[1].resolve(ISSUES.slice(100, 200)));
    expect(document.activeElement).toBe(more_button());

    // A person who moved on keeps their place.
    fireEvent.click(more_button()!);
    await settle();
    screen.getByRole("button", { name: "Close dialog" }).focus();
    await act(async () => pages[2].resolve(ISSUES.slice(200)));
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Close dialog" }));
  });

  it("makes the list a scroll region named by its count, which the keyboard reaches and the last page hands the focus to", async () => {
    render(<IssuesDialog scan={scan_with(150)} onClose={() => {}} />);
    await settle();
    const region = screen.getByRole("region", { name: "150 reported issues" });
    expect(region.tabIndex).toBe(0);
    expect(region.contains(screen.getByRole("list", { name: "Reported issues" }))).toBe(true);
    more_button()!.focus();
    fireEvent.click(more_button()!);
    await settle();
    expect(more_button()).toBeNull();
    expect(document.activeElement).toBe(region);
  });
});

describe("IssuesDialog texts", () => {
  it.each([
    [1, "1 reported issue"],
    [0, "0 reported issues"],
    [12345, "12,345 reported issues"],
  ])("a count of %d reads %s, and says none are reported only when none are counted", async (count, text) => {
    backend.answer = () => [];
    render(<IssuesDialog scan={scan_with(count)} onClose={() => {}} />);
    expect(screen.getByText(text)).toBeTruthy();
    await settle();
    expect(screen.queryByText("No issues have been reported.") !== null).toBe(count === 0);
  });

  it("shows each issue's kind with spaces for underscores, its path and its message", async () => {
    backend.answer = () => [{ path: "a/b", kind: "remote_helper_error", message: "helper said no" }];
    render(<IssuesDialog scan={scan_with(1)} onClose={() => {}} />);
    await settle();
    const [item] = shown_items();
    expect(item.querySelector(".issue-kind")?.textContent).toBe("remote helper error");
    expect(item.querySelector("strong")?.textContent).toBe("a/b");
    expect(item.textContent).toContain("helper said no");
  });
});
