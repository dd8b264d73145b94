import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { AppShell } from "./AppShell";

afterEach(cleanup);

// Without the shell's bridge the page is a preview: it sends nothing and says so.
it("shows the preview badge and an empty recent list, and sends no command", async () => {
  const invoke = vi.fn();
  render(<AppShell />);
  window.__KESTOVA_IPC__ = { invoke };
  await act(async () => {});
  expect(screen.getByText("Interface preview")).toBeTruthy();
  expect(screen.getByText("Your scans will live here.")).toBeTruthy();
  expect(screen.queryByText("Loading scans…")).toBeNull();
  expect(screen.queryByRole("alert")).toBeNull();
  expect(invoke).not.toHaveBeenCalled();
  delete window.__KESTOVA_IPC__;
});
