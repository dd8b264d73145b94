import { describe, expect, it } from "vitest";
import { same_answer } from "./same_answer";

describe("same_answer", () => {
  it.each([
    ["equal records", { id: 1, name: "a", sizes: ["1", null] }, { name: "a", id: 1, sizes: ["1", null] }, true],
    ["a changed member deep inside", { node: { files: [1, 2] } }, { node: { files: [1, 3] } }, false],
    ["a member only one side has, even when undefined", { a: undefined }, { b: undefined }, false],
    ["an extra member", { a: 1 }, { a: 1, b: 2 }, false],
    ["a list against an object with the same keys", ["x"], { 0: "x" }, false],
    ["null against an empty object", null, {}, false],
    ["a number against its text", 1, "1", false],
  ])("%s", (_case, a, b, same) => {
    expect(same_answer(a, b)).toBe(same);
    expect(same_answer(b, a)).toBe(same);
  });
});
