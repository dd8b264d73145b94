import { afterEach, describe, expect, it, vi } from "vitest";
import { dialog_shown } from "./dialog_shown";

afterEach(() => {
  delete window.webkit;
});

describe("dialog_shown", () => {
  it("tells the shell when the first dialog opens and when the last one closes, once each", () => {
    const postMessage = vi.fn();
    window.webkit = { messageHandlers: { kestovaDialogShown: { postMessage } } };
    const first = dialog_shown();
    const second = dialog_shown();
    expect(postMessage.mock.calls).toEqual([[true]]);
    first();
    first();
    expect(postMessage.mock.calls).toEqual([[true]]);
    second();
    expect(postMessage.mock.calls).toEqual([[true], [false]]);
    dialog_shown()();
    expect(postMessage.mock.calls).toEqual([[true], [false], [true], [false]]);
  });

  it("does nothing outside the window", () => {
    expect(() => dialog_shown()()).not.toThrow();
  });
});
