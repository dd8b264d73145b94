import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { PageErrorBoundary } from "./PageErrorBoundary";

afterEach(cleanup);

function Broken(): never {
  throw new TypeError("record.source is null");
}

it("shows a render error and a way to reload instead of an empty window", () => {
  const onReload = vi.fn();
  vi.spyOn(console, "error").mockImplementation(() => {});
  render(
    <PageErrorBoundary onReload={onReload}>
      <p>the page</p>
      <Broken />
    </PageErrorBoundary>,
  );
  expect(screen.queryByText("the page")).toBeNull();
  const alert = screen.getByRole("alert");
  expect(alert.textContent).toContain("record.source is null");
  fireEvent.click(screen.getByRole("button", { name: "Reload the page" }));
  expect(onReload).toHaveBeenCalledOnce();
  vi.mocked(console.error).mockRestore();
});
