import { describe, expect, it } from "vitest";
import { make_browse, make_node, make_scan } from "../test/test_records";
import { derive_explorer_view, export_file_name, item_range_text, share_cell } from "./explorer_view";

describe("share_cell", () => {
  it.each([
    ["half of the folder", "50", 100, false, "50.0%", 50],
    ["a tiny share", "1", 10_000, false, "<0.1%", 0.01],
    ["exactly a tenth of a percent", "1", 1000, false, "0.1%", 0.1],
    ["nothing of a known total", "0", 100, false, "0.0%", 0],
    ["a reference total of 0", "20", 0, false, "0.0%", 0],
    ["more than the reference total", "300", 200, false, "150.0%", 100],
    ["a size that is not known", null, 100, false, "—", 0],
    ["a share that is unavailable", "50", 100, true, "—", 0],
  ])("%s", (_case, bytes, total, unavailable, text, width) => {
    expect(share_cell(bytes, total, unavailable)).toEqual({ text, barWidth: width });
  });
});

describe("export_file_name", () => {
  it.each([
    ["Photos 2023", "2024-03-05T10:20:30+00:00", "Kestova-Photos-2023-2024-03-05.json"],
    ["my_files-2", "2026-12-16T07:01:02.120+00:00", "Kestova-my_files-2-2026-12-16.json"],
    ["Café/é", "2024-01-02T00:00:00Z", "Kestova-Caf----2024-01-02.json"],
    ["a😀b", "2024-01-02T00:00:00Z", "Kestova-a--b-2024-01-02.json"],
    ["", "2024-01-02T00:00:00Z", "Kestova--2024-01-02.json"],
  ])("%j started %s exports as %s", (rootName, startedAt, name) => {
    expect(export_file_name(rootName, startedAt)).toBe(name);
  });
});

describe("derive_explorer_view", () => {
  const unknown = make_node({ id: 1, name: "unknown", logicalBytes: "500", allocatedBytes: null });
  const known = make_node({ id: 2, name: "known", logicalBytes: "300", allocatedBytes: "2048" });
  const empty = make_node({ id: 3, name: "empty", logicalBytes: "0", allocatedBytes: "0" });

  it("with allocated sizes missing, counts what is known and makes the folder's shares unavailable", () => {
    const result = make_browse([unknown, known, empty]);
    result.node.allocatedBytes = null;
    const view = derive_explorer_view(make_scan(), result, "", "allocated");
    expect(view).toMatchObject({ unavailableCount: 1, knownSum: 2048, shareUnavailable: true, referenceTotal: 0 });
    expect(view.legendEntries.map((node) => node.name)).toEqual(["known"]);
  });

  it("takes the whole scan as the reference while a search, even of blanks, is active", () => {
    const scan = make_scan({ logicalBytes: "10000" });
    const folder = derive_explorer_view(scan, make_browse([known]), "", "logical");
    const search = derive_explorer_view(scan, make_browse([known]), "  ", "logical");
    expect([folder.searchActive, folder.referenceTotal]).toEqual([false, 300]);
    expect([search.searchActive, search.referenceTotal]).toEqual([true, 10000]);
  });

  it("lists at most five legend entries with a size, in the backend's order", () => {
    const size = (i: number) => (i === 1 ? "0" : "9");
    const nodes = Array.from({ length: 8 }, (_, i) => make_node({ id: i + 1, name: `n${i}`, logicalBytes: size(i) }));
    const view = derive_explorer_view(make_scan(), make_browse(nodes), "", "logical");
    expect(view.legendEntries.map((node) => node.name)).toEqual(["n0", "n2", "n3", "n4", "n5"]);
  });

  it("has nothing to show before the first answer", () => {
    const view = derive_explorer_view(null, null, "", "allocated");
    expect(view).toMatchObject({ running: false, children: [], referenceTotal: 0, shareUnavailable: true });
  });
});

describe("item_range_text", () => {
  it("counts from one, in locale digits", () => {
    expect(item_range_text(200, 200, 1234)).toBe("201–400 of 1,234");
  });
});
