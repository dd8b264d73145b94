import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { NewScanDialog } from "./NewScanDialog";

afterEach(cleanup);

// No bridge is installed: the page runs as the browser preview.
describe("NewScanDialog in the browser preview", () => {
  it("tells the user and keeps the pickers, the verification and the start disabled", () => {
    render(<NewScanDialog initialKind="local" initialRoot="/home/ada" onClose={() => {}} onStarted={() => {}} />);
    const app = process.env.KESTOVA_PLATFORM === "windows" ? "Windows" : "desktop";
    const notice =
      `Folder access is available in the installed ${app} app. This browser view is a preview of the interface.`;
    expect(screen.getByText(notice)).toBeTruthy();
    const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
    expect(button("Browse").disabled).toBe(true);
    expect(button("Start scanning").disabled).toBe(true);
    fireEvent.click(screen.getByRole("tab", { name: "SSH connection" }));
    fireEvent.change(screen.getByLabelText("Host"), { target: { value: "nas.example.com" } });
    expect(button("Verify host").disabled).toBe(true);
    expect(button("Browse").disabled).toBe(true);
  });
});
