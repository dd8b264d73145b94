import { describe, expect, it } from "vitest";
import { format_size } from "./format_size";
import { to_byte_count } from "./to_byte_count";

describe("format_size", () => {
  it.each([
    [0, "0 B"],
    ["0", "0 B"],
    [null, "Unavailable"],
    [undefined, "Unavailable"],
    [1023, "1,023 B"],
    [1024, "1 KB"],
    [1536, "1.5 KB"],
    ["1048575", "1,024 KB"],
    [1048576, "1 MB"],
    [1073741824, "1 GB"],
    ["1099511627776", "1 TB"],
    [1024 ** 5, "1 PB"],
    [1024 ** 6, "1,024 PB"],
    ["18446744073709551615", "16,384 PB"],
    ["", "0 B"],
    ["abc", "0 B"],
    [-5, "0 B"],
  ])("%j gives %s", (size, text) => {
    expect(format_size(size)).toBe(text);
  });
});

describe("to_byte_count", () => {
  it.each([
    ["1536", 1536],
    [2048, 2048],
    ["", 0],
    ["not a number", 0],
    ["-12", 0],
    [-12, 0],
    [null, 0],
    [undefined, 0],
    [Number.POSITIVE_INFINITY, 0],
    [Number.NaN, 0],
    [{}, 0],
  ])("%j gives %d", (size, count) => {
    expect(to_byte_count(size)).toBe(count);
  });
});
