import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Modal } from "./Modal";

afterEach(cleanup);

function press(key: string, shiftKey = false) {
  fireEvent.keyDown(document.activeElement ?? document.body, { key, shiftKey });
}

// Opens the dialog from a real button so that focus return can be seen.
function Opener({ onClose }: { onClose: () => void }) {
  const [open, setOpen] = useState(false);
  const close = () => {
    onClose();
    setOpen(false);
  };
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Open
      </button>
      {open && (
        <Modal title="A little room to breathe." onClose={close} className="about-modal" />
      )}
    </>
  );
}

describe("Modal", () => {
  it("is a named modal dialog that focuses its first control and leaves backdrop clicks alone", () => {
    const onClose = vi.fn();
    const { container } = render(
      <Modal title="Scan issues" onClose={onClose} className="issues-modal">
        <input aria-label="Filter" />
      </Modal>,
    );
    const dialog = screen.getByRole("dialog", { name: "Scan issues" });
    expect(dialog).toHaveProperty("className", "modal issues-modal");
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(screen.getByText("KESTOVA").className).toBe("eyebrow");
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Close dialog" }));

    // A press on the backdrop (the second click of a double click on the button that opened the dialog) would
    // move the focus to the page body; its default is prevented, so the focus stays in the dialog.
    const backdrop = container.querySelector(".modal-backdrop")!;
    expect(fireEvent.mouseDown(backdrop)).toBe(false);
    expect(fireEvent.mouseDown(screen.getByText("KESTOVA"))).toBe(true);
    fireEvent.click(backdrop);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Close dialog" }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("keeps Tab and Shift+Tab on a single control", () => {
    render(<Modal title="One button" onClose={() => {}} />);
    const close = screen.getByRole("button", { name: "Close dialog" });
    press("Tab");
    expect(document.activeElement).toBe(close);
    press("Tab", true);
    expect(document.activeElement).toBe(close);
  });

  it("wraps at both ends, and counts a control enabled after opening", () => {
    function Form() {
      const [ready, setReady] = useState(false);
      return (
        <Modal title="New scan" onClose={() => {}}>
          <a href="#help">Help</a>
          <button type="button" onClick={() => setReady(true)}>
            Enable
          </button>
          <button type="button" disabled={!ready}>
            Start scan
          </button>
        </Modal>
      );
    }
    render(<Form />);
    const close = screen.getByRole("button", { name: "Close dialog" });
    const enable = screen.getByRole("button", { name: "Enable" });
    enable.focus();
    press("Tab");
    expect(document.activeElement).toBe(close);
    press("Tab", true);
    expect(document.activeElement).toBe(enable);

    act(() => enable.click());
    const start = screen.getByRole("button", { name: "Start scan" });
    enable.focus();
    expect(fireEvent.keyDown(enable, { key: "Tab" })).toBe(true);
    expect(document.activeElement).toBe(enable);
    start.focus();
    expect(fireEvent.keyDown(start, { key: "Tab" })).toBe(false);
    expect(document.activeElement).toBe(close);
  });

  it("holds the focus when its focused control goes away, and a Tab from outside enters it", async () => {
    function Loader() {
      const [step, setStep] = useState<"idle" | "disabled" | "removed">("idle");
      return (
        <Modal title="Scan issues" onClose={() => {}}>
          {step !== "removed" && (
            <button type="button" disabled={step === "disabled"} onClick={() => setStep("disabled")}>
              Show more
            </button>
          )}
          <button type="button" onClick={() => setStep("removed")}>
            Last
          </button>
        </Modal>
      );
    }
    render(
      <>
        <button type="button">Behind</button>
        <Loader />
      </>,
    );
    const dialog = screen.getByRole("dialog");
    const close = screen.getByRole("button", { name: "Close dialog" });
    const last = screen.getByRole("button", { name: "Last" });
    const more = screen.getByRole("button", { name: "Show more" });
    more.focus();
    act(() => more.click());
    await act(async () => {});
    expect(document.activeElement).toBe(dialog);
    last.focus();
    act(() => last.click());
    await act(async () => {});
    expect(screen.queryByRole("button", { name: "Show more" })).toBeNull();
    // Focus on a control that is gone, or on the page behind, is taken back into the dialog.
    (document.activeElement as HTMLElement).blur();
    screen.getByRole("button", { name: "Behind" }).focus();
    await act(async () => {});
    expect(document.activeElement).toBe(dialog);

    expect(fireEvent.keyDown(dialog, { key: "Tab" })).toBe(false);
    expect(document.activeElement).toBe(close);
    dialog.focus();
    document.body.focus();
    expect(fireEvent.keyDown(document.body, { key: "Tab", shiftKey: true })).toBe(false);
    expect(document.activeElement).toBe(last);
  });

  it("calls the latest onClose on Escape and gives the focus back to the opener", () => {
    const first = vi.fn();
    const second = vi.fn();
    const { rerender } = render(<Opener onClose={first} />);
    const opener = screen.getByRole("button", { name: "Open" });
    opener.focus();
    fireEvent.click(opener);
    expect(screen.getByRole("dialog")).toBeTruthy();
    expect(document.activeElement).not.toBe(opener);

    rerender(<Opener onClose={second} />);
    const escape = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
    act(() => {
      document.dispatchEvent(escape);
    });
    expect(escape.defaultPrevented).toBe(true);
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(opener);
  });
});
