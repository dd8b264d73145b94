import { describe, expect, it } from "vitest";
import type { BrowseResult } from "../shared/records";
import { make_browse, make_node } from "../test/test_records";
import { load_pages, type PageRequest } from "./load_pages";
import { whole, type ReadRange } from "./read_ranges";

// A folder of `total` children as the backend pages it; `fail` rejects the request at that offset.
function folder(total: number, fail?: number) {
  const requests: [number, number][] = [];
  const browse = async ({ offset, limit }: PageRequest): Promise<BrowseResult> => {
    requests.push([offset, limit]);
    if (offset === fail) throw "database is locked";
    const count = Math.max(0, Math.min(limit, total - offset));
    const children = Array.from({ length: count }, (_, i) => make_node({ id: offset + i + 1 }));
    return make_browse(children, { totalChildren: total });
  };
  return { requests, browse };
}

describe("load_pages", () => {
  it.each([
    ["one page of a large folder", 450, 200, [[0, 200]], 200],
    ["two pages", 450, 400, [[0, 200], [200, 200]], 400],
    ["a short last page ends it", 450, 600, [[0, 200], [200, 200], [400, 200]], 450],
    ["a target between pages asks for the rest only", 450, 250, [[0, 200], [200, 50]], 250],
    ["the total reached ends it before the target", 200, 400, [[0, 200]], 200],
    ["an empty folder asks once", 0, 200, [[0, 200]], 0],
  ])("%s", async (_case, total, target, asked, loaded) => {
    const backend = folder(total);
    const outcome = await load_pages(whole(target), backend.browse, () => false);
    expect(backend.requests).toEqual(asked);
    expect(outcome.kind === "loaded" ? [outcome.pieces[0].children.length, outcome.first?.totalChildren] : outcome).toEqual([
      loaded,
      total,
    ]);
  });

  // Runs of places, as a live refresh reads what the view draws: each is read where it lies, and the folder
  // ending inside one leaves the runs after it unread.
  it.each<[string, number, ReadRange[], [number, number][], [number, number, boolean][]]>([
    ["a run deep in a large folder", 10000, [{ offset: 9990, limit: 40 }], [[9990, 40]], [[9990, 10, true]]],
    ["a run longer than a page", 10000, [{ offset: 500, limit: 250 }], [[500, 200], [700, 50]], [[500, 250, false]]],
    ["two runs", 10000, [{ offset: 0, limit: 1 }, { offset: 4000, limit: 30 }], [[0, 1], [4000, 30]],
      [[0, 1, false], [4000, 30, false]]],
    ["a folder that ends in the first run", 100, [{ offset: 90, limit: 20 }, { offset: 300, limit: 5 }], [[90, 20]],
      [[90, 10, true]]],
  ])("%s", async (_case, total, ranges, asked, pieces) => {
    const backend = folder(total);
    const outcome = await load_pages(ranges, backend.browse, () => false);
    expect(backend.requests).toEqual(asked);
    const read = outcome.kind === "loaded" ? outcome.pieces : [];
    expect(read.map((piece) => [piece.offset, piece.children.length, piece.ended])).toEqual(pieces);
  });

  it("ends on a failure with its text, and keeps nothing once the load went stale", async () => {
    const failing = folder(450, 200);
    expect(await load_pages(whole(600), failing.browse, () => false)).toEqual({ kind: "failed", error: "database is locked" });
    expect(failing.requests).toEqual([[0, 200], [200, 200]]);

    const backend = folder(450);
    let answers = 0;
    const counted = (page: PageRequest) => backend.browse(page).finally(() => (answers += 1));
    expect(await load_pages(whole(600), counted, () => answers >= 1)).toEqual({ kind: "stale" });
    expect(backend.requests).toEqual([[0, 200]]);
  });
});
