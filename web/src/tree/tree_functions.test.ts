import { line_tops, window_parts, type WindowPart } from "./row_window";
import { describe, expect, it } from "vitest";
import { ancestor_chain } from "./ancestor_chain";
import { tree_columns } from "./column_widths";
import { dedupe_nodes } from "./dedupe_nodes";
import { make_file, make_node } from "../test/fake_tree_backend";
import { flatten_tree } from "./flatten_tree";
import { queue_branch_load } from "./load_queue";
import { merge_ranges, spliced_children, type ReadPiece, type ReadRange } from "./read_ranges";
import { share_of_parent } from "./share_of_parent";
import type { NodeInfo } from "../shared/records";
import type { FocusRecovery, TreeBranch, TreeRow } from "./tree_types";
import { recovery_key } from "./focus_recovery";
import { scroll_left_showing } from "./reveal_name";
import { visible_expanded_folders } from "./visible_expanded_folders";

function branch(node: NodeInfo | null, children: NodeInfo[], extra: Partial<TreeBranch> = {}): TreeBranch {
  return {
    nodeId: node?.id ?? 0,
    node,
    children,
    totalChildren: children.length,
    requestedCount: 200,
    loading: false,
    error: null,
    version: 1,
    revision: 1,
    ...extra,
  };
}

// root ─ docs ─ deep ─ notes.txt
//      │      └ a.txt
//      └ photos (not loaded)
//      └ b.bin
const root = make_node(0, "scan", null);
const docs = make_node(1, "docs", 0);
const photos = make_node(2, "photos", 0);
const bin = make_file(3, "b.bin", 0);
const deep = make_node(4, "deep", 1);
const aTxt = make_file(5, "a.txt", 1);
const notes = make_file(6, "notes.txt", 4);

function sample_cache(extra: { [id: number]: Partial<TreeBranch> } = {}): Map<number, TreeBranch> {
  return new Map([
    [0, branch(root, [docs, photos, bin], extra[0])],
    [1, branch(docs, [deep, aTxt], extra[1])],
    [4, branch(deep, [notes], extra[4])],
  ]);
}

function describe_rows(rows: TreeRow[]): string[] {
  return rows.map((row) =>
    row.type === "node"
      ? `${row.depth}:${row.node.name}${row.expanded ? "+" : ""}`
      : `${row.depth}:[${row.type} ${row.parentNode.name}${row.type === "pagination" ? ` ${row.loadedCount}/${row.totalCount}` : ""}]`,
  );
}

describe("share_of_parent", () => {
  it.each([
    ["500", "1000", 50, "50.0%"],
    ["1", "10000", 0.01, "<0.1%"],
    ["0", "1000", 0, "0.0%"],
    ["1", "1000", 0.1, "0.1%"],
    ["3000", "1000", 100, "300.0%"],
    ["10", "0", 0, "—"],
    [null, "1000", 0, "—"],
    ["10", null, 0, "—"],
    ["10", undefined, 0, "—"],
  ])("%s of %s gives %s wide, %s", (size, parent, percent, text) => {
    const share = share_of_parent(size, parent);
    expect(share.sharePercent).toBeCloseTo(percent);
    expect(share.shareText).toBe(text);
  });
});

describe("dedupe_nodes", () => {
  it("keeps the first node of each id, in order", () => {
    const shifted = { ...docs, logicalBytes: "5" };
    expect(dedupe_nodes([docs, photos, shifted, bin, photos])).toEqual([docs, photos, bin]);
  });
});

describe("tree_columns", () => {
  it.each([
    [0, 280, 660],
    [3, 280, 660],
    [4, 290, 670],
    [5, 312, 692],
    [10, 422, 802],
  ])("deepest depth %i gives a name minimum of %i px and a grid of %i px", (depth, name, grid) => {
    const columns = tree_columns(depth);
    expect([columns.nameMinPx, columns.gridMinPx]).toEqual([name, grid]);
    expect(columns.template).toBe(`minmax(${name}px, 1.8fr) 110px 140px 85px 45px`);
  });
});

describe("queue_branch_load", () => {
  it("holds one request per folder, widened and made a refresh by either", () => {
    let queue = queue_branch_load([], 1, 200, false);
    queue = queue_branch_load(queue, 2, 5000, true, [{ offset: 4000, limit: 30 }]);
    queue = queue_branch_load(queue, 1, 400, true);
    queue = queue_branch_load(queue, 2, 5200, false, [{ offset: 5000, limit: 200 }]);
    expect(queue).toEqual([
      { nodeId: 1, targetCount: 400, isRefresh: true, ranges: [{ offset: 0, limit: 400 }] },
      { nodeId: 2, targetCount: 5200, isRefresh: true, ranges: [{ offset: 4000, limit: 30 }, { offset: 5000, limit: 200 }] },
    ]);
  });
});

describe("recovery_key", () => {
  // root ─ a (loaded: a1, a2; more to show), b ─ b1
  const root = make_node(0, "root", null);
  const [a, b] = [make_node(1, "a", 0), make_node(2, "b", 0)];
  const [a1, a2, b1] = [make_file(11, "a1", 1), make_file(12, "a2", 1), make_file(21, "b1", 2)];
  const entry = (node: NodeInfo, parent: NodeInfo | null, depth: number): TreeRow =>
    ({ type: "node", node, parent, depth, expanded: false });
  const more: TreeRow = { type: "pagination", parentNode: a, depth: 2, loadedCount: 2, totalCount: 9, loading: false };
  const rows = (...shown: TreeRow[]) => [entry(root, null, 0), ...shown];
  const lost = (place: number) => ({ focusedId: 99, ancestors: [1, 0], shouldRecover: true, place });
  it.each<[string, FocusRecovery | null, TreeRow[], string]>([
    ["the entry now at its place", lost(1), rows(entry(a, root, 1), entry(a1, a, 2), entry(a2, a, 2), more), "node:12"],
    ["past the last entry: the folder's show-more line", lost(2), rows(entry(a, root, 1), entry(a1, a, 2), more),
      "more:1"],
    ["past the last entry, nothing more to show: the last entry", lost(5), rows(entry(a, root, 1), entry(a1, a, 2),
      entry(b, root, 1), entry(b1, b, 2)), "node:11"],
    ["the folder gone: the nearest ancestor shown", lost(0), rows(entry(b, root, 1), entry(b1, b, 2)), "node:0"],
    ["nothing recorded: the root", null, rows(entry(a, root, 1), entry(a1, a, 2)), "node:0"],
  ])("%s", (_case, recovery, shown, key) => {
    expect(recovery_key(recovery, 99, shown)).toBe(key);
  });
});

describe("scroll_left_showing", () => {
  // A view 800 px wide; the name's span in content pixels, with 48 px kept before it and 16 after.
  it.each([
    ["a name shown already stays", 0, 800, 300, 400, 0],
    ["a name right of the view: the least move that shows its end", 0, 800, 3300, 3400, 2616],
    ["a name left of the view: its start", 3000, 800, 200, 300, 152],
    ["a name wider than the view: its start", 0, 300, 1000, 1400, 952],
    ["a name at the content's start: never before 0", 500, 800, 20, 80, 0],
  ])("%s", (_case, left, width, start, end, expected) => {
    expect(scroll_left_showing(left, width, start, end)).toBe(expected);
  });
});

describe("merge_ranges", () => {
  it.each<[string, ReadRange[], ReadRange[]]>([
    ["apart runs stay apart, in order", [{ offset: 500, limit: 10 }, { offset: 0, limit: 1 }],
      [{ offset: 0, limit: 1 }, { offset: 500, limit: 10 }]],
    ["overlapping runs join", [{ offset: 0, limit: 200 }, { offset: 150, limit: 100 }], [{ offset: 0, limit: 250 }]],
    ["touching runs join", [{ offset: 0, limit: 10 }, { offset: 10, limit: 5 }], [{ offset: 0, limit: 15 }]],
    ["a run inside another goes", [{ offset: 0, limit: 400 }, { offset: 20, limit: 5 }], [{ offset: 0, limit: 400 }]],
    ["empty runs go", [{ offset: 7, limit: 0 }], []],
  ])("%s", (_case, runs, merged) => {
    expect(merge_ranges(runs.slice(0, 1), runs.slice(1))).toEqual(merged);
  });
});

describe("spliced_children", () => {
  const files = (...ids: number[]) => ids.map((id) => make_file(id, `f${id}`, 1));
  const ids = (nodes: NodeInfo[]) => nodes.map((node) => node.id);
  it.each<[string, number[], ReadPiece[], number[]]>([
    ["a piece replaces its places only", [1, 2, 3, 4, 5], [{ offset: 1, children: files(7, 8), ended: false }],
      [1, 7, 8, 4, 5]],
    ["a piece past the end appends", [1, 2], [{ offset: 2, children: files(3, 4), ended: false }], [1, 2, 3, 4]],
    ["the folder ending in a piece cuts off what was held after it", [1, 2, 3, 4, 5],
      [{ offset: 1, children: files(2), ended: true }], [1, 2]],
    // 9 moved up into the piece read: its old copy further down goes.
    ["a child read anew is kept at its new place only", [1, 2, 3, 9, 5],
      [{ offset: 0, children: files(9, 1), ended: false }], [9, 1, 3, 5]],
    ["two pieces, each in its place", [1, 2, 3, 4, 5, 6],
      [{ offset: 4, children: files(8), ended: false }, { offset: 0, children: files(7), ended: false }],
      [7, 2, 3, 4, 8, 6]],
  ])("%s", (_case, held, pieces, expected) => {
    expect(ids(spliced_children(files(...held), pieces))).toEqual(expected);
  });
});

describe("visible_expanded_folders", () => {
  it.each([
    ["only the root when it is collapsed", [1, 4], [0]],
    ["the root alone", [0], [0]],
    ["expanded folders below expanded folders", [0, 1, 4], [0, 1, 4]],
    ["not below a collapsed folder", [0, 4], [0]],
    ["not an expanded folder that its parent has not loaded", [0, 2, 99], [0, 2]],
  ])("%s", (_name, expanded, visible) => {
    expect(visible_expanded_folders(sample_cache(), new Set(expanded))).toEqual(visible);
  });
});

describe("ancestor_chain", () => {
  it.each([
    ["a deep file", 6, [4, 1, 0]],
    ["a child of the root", 2, [0]],
    ["the root", 0, [0]],
    ["an id no branch lists", 77, [0]],
  ])("of %s", (_name, id, chain) => {
    expect(ancestor_chain(sample_cache(), id)).toEqual(chain);
  });

  it("stops at a parent chain that loops", () => {
    const looped = new Map([
      [7, branch(make_node(7, "x", 8), [make_node(8, "y", 7)])],
      [8, branch(make_node(8, "y", 7), [make_node(7, "x", 8)])],
    ]);
    expect(ancestor_chain(looped, 7)).toEqual([8, 7, 0]);
  });
});

describe("flatten_tree", () => {
  it.each<[string, number[], { [id: number]: Partial<TreeBranch> }, string[], number]>([
    ["the root row alone while the root is collapsed", [], {}, ["0:scan"], 0],
    ["the first level", [0], {}, ["0:scan+", "1:docs", "1:photos", "1:b.bin"], 1],
    [
      "expanded folders depth first, and a loading line for one without a branch",
      [0, 1, 4, 2],
      {},
      ["0:scan+", "1:docs+", "2:deep+", "3:notes.txt", "2:a.txt", "1:photos+", "2:[loading photos]", "1:b.bin"],
      3,
    ],
    [
      "a pagination line after a partly loaded folder",
      [0, 1],
      { 1: { totalChildren: 450 } },
      ["0:scan+", "1:docs+", "2:deep", "2:a.txt", "2:[pagination docs 2/450]", "1:photos", "1:b.bin"],
      2,
    ],
    [
      "an error line after the children instead of pagination",
      [0, 1],
      { 1: { totalChildren: 450, error: "disk gone" } },
      ["0:scan+", "1:docs+", "2:deep", "2:a.txt", "2:[error docs]", "1:photos", "1:b.bin"],
      2,
    ],
    [
      "an error line in place of children never loaded",
      [0, 1],
      { 1: { children: [], totalChildren: 0, error: "disk gone" } },
      ["0:scan+", "1:docs+", "2:[error docs]", "1:photos", "1:b.bin"],
      2,
    ],
    [
      "a loading line while a folder loads its first page",
      [0, 1],
      { 1: { children: [], totalChildren: 0, loading: true } },
      ["0:scan+", "1:docs+", "2:[loading docs]", "1:photos", "1:b.bin"],
      2,
    ],
    [
      "an empty line for a loaded folder without children",
      [0, 1],
      { 1: { children: [], totalChildren: 0 } },
      ["0:scan+", "1:docs+", "2:[empty docs]", "1:photos", "1:b.bin"],
      2,
    ],
    [
      "a loading line, not an empty one, for a folder no load has filled yet",
      [0, 1],
      { 1: { children: [], totalChildren: 0, revision: 0 } },
      ["0:scan+", "1:docs+", "2:[loading docs]", "1:photos", "1:b.bin"],
      2,
    ],
  ])("%s", (_name, expanded, extra, rows, maxDepth) => {
    const flat = flatten_tree(sample_cache(extra), new Set(expanded));
    expect(describe_rows(flat.rows)).toEqual(rows);
    expect(flat.maxDepth).toBe(maxDepth);
  });

  it("has no rows before the root's record arrives", () => {
    const cache = new Map([[0, branch(null, [], { loading: true, revision: 0 })]]);
    expect(flatten_tree(cache, new Set([0]))).toEqual({ rows: [], maxDepth: 0 });
    expect(flatten_tree(new Map(), new Set([0]))).toEqual({ rows: [], maxDepth: 0 });
  });

  it("shows a folder's own fresher record and makes it the parent of its children", () => {
    const fresher = { ...docs, logicalBytes: "9999" };
    const cache = sample_cache({ 1: { node: fresher, revision: 5 } });
    const rows = flatten_tree(cache, new Set([0, 1])).rows;
    const docsRow = rows.find((row) => row.type === "node" && row.node.id === 1);
    const deepRow = rows.find((row) => row.type === "node" && row.node.id === 4);
    expect(docsRow?.type === "node" && docsRow.node.logicalBytes).toBe("9999");
    expect(deepRow?.type === "node" && deepRow.parent?.logicalBytes).toBe("9999");

    const older = sample_cache({ 0: { revision: 7 }, 1: { node: fresher, revision: 5 } });
    const olderRow = flatten_tree(older, new Set([0, 1])).rows[1];
    expect(olderRow.type === "node" && olderRow.node.logicalBytes).toBe(docs.logicalBytes);
  });
});

describe("window_parts", () => {
  // Ten lines of 10 px, the view 30 px high.
  const tops = line_tops(Array.from({ length: 10 }, () => 10));
  const drawn = (parts: WindowPart[]) => parts.map((part) => (part.kind === "line" ? part.index : `gap ${part.height}`));
  it.each<[string, number, number, number[], (number | string)[]]>([
    ["at the top, one line of margin", 0, 30, [], [0, 1, 2, 3, "gap 60"]],
    ["in the middle", 40, 30, [], ["gap 30", 3, 4, 5, 6, 7, "gap 20"]],
    ["with a kept line far above", 70, 30, [0], [0, "gap 50", 6, 7, 8, 9]],
    ["not laid out: every line", 0, 0, [], [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]],
  ])("%s", (_case, top, height, kept, expected) => {
    expect(drawn(window_parts(tops, { top, height, margin: 1 }, kept))).toEqual(expected);
  });
});
