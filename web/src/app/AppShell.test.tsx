import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

const backend = await vi.hoisted(async () => {
  const { install_fake_bridge } = await import("../test/fake_bridge");
  const state = { answer: (): unknown => [] };
  install_fake_bridge(() => state.answer());
  return state;
});

import { AppShell } from "./AppShell";
import { make_scan } from "./test_records";

afterEach(cleanup);

describe("AppShell in the desktop shell", () => {
  it("shows how many scans the backend lists", async () => {
    backend.answer = () => [make_scan({ id: "a" }), make_scan({ id: "b" })];
    render(<AppShell />);
    expect(await screen.findByText("2 saved scans")).toBeTruthy();
  });

  it("shows the backend's error text", async () => {
    backend.answer = () => {
      throw "unable to open database file";
    };
    render(<AppShell />);
    expect((await screen.findByRole("alert")).textContent).toBe("unable to open database file");
  });
});
