import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { make_scan } from "../test/test_records";
import type { ScanInfo } from "../shared/records";
import { ExplorerHeading } from "./ExplorerHeading";
import { StatsGrid } from "./StatsGrid";

afterEach(cleanup);

const noop = () => {};

function draw(record: ScanInfo | null, flags: { stopping?: boolean; exporting?: boolean } = {}) {
  const running = record?.status === "scanning";
  render(
    <ExplorerHeading
      record={record}
      running={running}
      stopping={flags.stopping ?? false}
      exporting={flags.exporting ?? false}
      onStop={noop}
      onExport={noop}
    />,
  );
}

const ssh = make_scan({
  status: "failed",
  rootName: "",
  source: { kind: "ssh", root: "/srv/data", host: "nas.local", username: "ada", port: 22 },
  error: "Host key verification failed.",
});

describe("ExplorerHeading", () => {
  it.each([
    ["no record yet", null, "Loading scan", "Your storage", null],
    ["a running local scan", make_scan({ status: "scanning" }), "Scan in progress", "Photos", "/home/ada/Photos"],
    ["a cancelled scan", make_scan({ status: "cancelled" }), "Partial scan", "Photos", "/home/ada/Photos"],
    ["a failed SSH scan without a root name", ssh, "Scan failed", "Your storage", "ada@nas.local:/srv/data"],
    ["an unknown status", make_scan({ status: "paused" as ScanInfo["status"] }), "Loading scan", "Photos", null],
  ])("%s", (_case, record, status, title, source) => {
    draw(record);
    expect(screen.getByText(status)).toBeTruthy();
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe(title);
    if (source !== null) expect(document.querySelector(".explorer-source")?.textContent).toBe(source);
  });

  it("tells a screen reader once, politely, that the open scan has ended, and nothing while it runs", () => {
    const heading = (record: ScanInfo) => (
      <ExplorerHeading record={record} running={record.status === "scanning"} stopping={false} exporting={false}
        onStop={noop} onExport={noop} />
    );
    const view = render(heading(make_scan({ status: "scanning" })));
    const live = () => document.querySelector('[aria-live="polite"]');
    expect([live()?.textContent, live()?.getAttribute("aria-atomic")]).toEqual(["", "true"]);
    view.rerender(heading(make_scan({ status: "scanning", entries: 99 })));
    expect(live()?.textContent).toBe("");
    view.rerender(heading(make_scan({ status: "cancelled" })));
    expect(live()?.textContent).toBe("Partial scan");
    // Another scan, opened after it ended, starts silent.
    view.rerender(heading(make_scan({ id: "scan-2", status: "completed" })));
    expect(live()?.textContent).toBe("");
  });

  it("shows a failed scan's message as an error notice", () => {
    draw(ssh);
    expect(screen.getByText("Host key verification failed.").className).toContain("error-notice");
  });
});

describe("StatsGrid", () => {
  it("reads the allocated size, and marks a scan with issues", () => {
    const record = make_scan({ issueCount: 3, files: 12345 });
    render(<StatsGrid record={record} metric="allocated" running={true} onOpenIssues={noop} />);
    const summary = screen.getByRole("region", { name: "Scan summary" });
    expect(summary.textContent).toContain("Space on disk8 KBand counting");
    expect(summary.textContent).toContain("12,345");
    const issues = screen.getByRole("button", { name: /Scan issues/ });
    expect(issues.className).toContain("has-issues");
    expect(issues.textContent).toContain("Review skipped or unreadable items");
  });

  it("shows dashes and a disabled issues card without a record", () => {
    render(<StatsGrid record={null} metric="logical" running={false} onOpenIssues={noop} />);
    expect(screen.getAllByText("—")).toHaveLength(4);
    expect(screen.getByRole("button", { name: /Scan issues/ })).toHaveProperty("disabled", true);
  });
});
