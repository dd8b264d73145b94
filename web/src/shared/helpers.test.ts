import { describe, expect, it } from "vitest";
import { describe_error } from "./describe_error";
import { format_short_date } from "./format_short_date";
import { PLATFORM_TEXTS, platform_texts_for } from "./platform_texts";
import { TILE_COLORS, color_for_name } from "./tile_colors";

describe("describe_error", () => {
  it.each([
    ["Scan not found.", "Scan not found."],
    [new Error("database is locked"), "database is locked"],
    [{ message: "not an Error" }, "Something went wrong. Please try again."],
    [undefined, "Something went wrong. Please try again."],
    [42, "Something went wrong. Please try again."],
  ])("%j reads %s", (failure, text) => {
    expect(describe_error(failure)).toBe(text);
  });
});

describe("color_for_name", () => {
  it.each([
    ["abc", "#6874d6"],
    ["Documents", "#347fe8"],
    ["", "#347fe8"],
  ])("%j gets %s", (name, colour) => {
    expect(color_for_name(name)).toBe(colour);
  });

  it("hashes modulo 2^32 for long names and counts UTF-16 code units", () => {
    const long = "x".repeat(500) + "😀";
    let hash = 0n;
    for (const unit of Array.from({ length: long.length }, (_, i) => long.charCodeAt(i))) {
      hash = (hash * 31n + BigInt(unit)) % 2n ** 32n;
    }
    expect(color_for_name(long)).toBe(TILE_COLORS[Number(hash % 8n)]);
    expect(color_for_name(long)).toBe(color_for_name(long));
  });
});

describe("format_short_date", () => {
  it.each([
    ["2024-03-05T10:20:30.123+00:00", "Mar 5"],
    ["2026-12-16T07:01:02Z", "Dec 16"],
    ["2024-02-29T12:00:00Z", "Feb 29"],
    ["2026-03-01T00:30:00+01:00", "Feb 28"],
    ["0001-01-01T00:00:00Z", "Jan 1"],
    ["9999-12-31T23:59:59Z", "Dec 31"],
    ["2026-12-31T23:59:60Z", "Dec 31"],
    // After the last day a stored time can name, or no time at all: the empty form.
    ["9999-12-31T23:30:00-01:00", "—"],
    ["2026-02-30T00:00:00Z", "—"],
    ["2025-02-29T00:00:00Z", "—"],
    ["2026-13-01T00:00:00Z", "—"],
    ["2026-12-16T24:00:00Z", "—"],
    ["2026-12-16", "—"],
    ["+275760-09-13T00:00:00Z", "—"],
    ["yesterday", "—"],
    ["", "—"],
  ])("%j shows as %j", (time, shown) => {
    expect(format_short_date(time)).toBe(shown);
  });
});

describe("platform texts", () => {
  it("follow the build's platform, Linux unless KESTOVA_PLATFORM is windows", () => {
    const expected = process.env.KESTOVA_PLATFORM === "windows" ? "windows" : "linux";
    expect(PLATFORM_TEXTS).toBe(platform_texts_for(expected));
    expect(platform_texts_for("linux").aboutPlatformLine).toBe("Kestova 0.2.0 · Linux desktop");
    expect(platform_texts_for("windows").sharePlaceholder).toBe("\\\\server\\share\\folder");
  });
});
