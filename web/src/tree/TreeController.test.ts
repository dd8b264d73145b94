import { describe, expect, it } from "vitest";
import { FakeTreeBackend, make_file, make_node, settle } from "../test/fake_tree_backend";
import { flatten_tree } from "./flatten_tree";
import type { ReadRange } from "./read_ranges";
import { TreeController, type TreeSettings } from "./TreeController";

const SETTINGS: TreeSettings = { scanId: "scan-1", scanStatus: "completed", metric: "logical", active: true };

// root ─ a, b, c, d (folders), each holding `per` files
function backend_with_folders(per = 3): FakeTreeBackend {
  const backend = new FakeTreeBackend().add(make_node(0, "root", null));
  for (const [index, name] of ["a", "b", "c", "d"].entries()) {
    const id = index + 1;
    backend.add(make_node(id, name, 0));
    for (let file = 0; file < per; file += 1) backend.add(make_file(10000 * id + file, `${name}${file}`, id));
  }
  return backend;
}

async function mounted(backend: FakeTreeBackend, settings: Partial<TreeSettings> = {}) {
  const tree = new TreeController({ desktop: true, browse: backend.browse }, { ...SETTINGS, ...settings });
  tree.mount();
  await settle();
  return tree;
}

function node_of(backend: FakeTreeBackend, id: number) {
  const node = backend.nodes.get(id);
  if (node === undefined) throw new Error(`no node ${id}`);
  return node;
}

function row_names(tree: TreeController): string[] {
  const { cache, expanded } = tree.snapshot();
  return flatten_tree(cache, expanded).rows.map((row) => (row.type === "node" ? row.node.name : `[${row.type}]`));
}

describe("the load queue", () => {
  it("runs at most two loads at once and one per folder, the rest waiting their turn", async () => {
    const backend = backend_with_folders();
    const tree = await mounted(backend);
    backend.hold = true;
    for (const id of [1, 2, 3, 4]) tree.toggle_folder(node_of(backend, id));
    expect(backend.held.map((call) => call.args.nodeId)).toEqual([1, 2]);
    expect(tree.queued().map((request) => request.nodeId)).toEqual([3, 4]);

    // Folder a asked for again while its load runs: the request waits for that load instead of running beside it.
    tree.toggle_folder(node_of(backend, 1));
    tree.toggle_folder(node_of(backend, 1));
    expect(tree.queued().map((request) => request.nodeId)).toEqual([3, 4, 1]);
    backend.release(2);
    await settle();
    expect(backend.held.map((call) => call.args.nodeId)).toEqual([1, 3]);
    while (backend.held.length > 0) {
      backend.release();
      await settle();
    }
    expect(backend.maxInFlight).toBe(2);
    expect(tree.running_count()).toBe(0);
    expect(row_names(tree)).toEqual([
      "root", "a", "a0", "a1", "a2", "b", "b0", "b1", "b2", "c", "c0", "c1", "c2", "d", "d0", "d1", "d2",
    ]);
  });

  it("pages a folder of 450 children 200 at a time, reading only the page not loaded yet", async () => {
    const backend = backend_with_folders(450);
    const tree = await mounted(backend);
    const a = node_of(backend, 1);
    const pages = () => backend.calls.filter((call) => call.nodeId === 1).map((call) => [call.offset, call.limit]);

    tree.toggle_folder(a);
    await settle();
    expect(pages()).toEqual([[0, 200]]);
    const pagination = () => flatten_tree(tree.snapshot().cache, tree.snapshot().expanded).rows.find((r) => r.type === "pagination");
    expect(pagination()).toMatchObject({ loadedCount: 200, totalCount: 450 });

    backend.calls.length = 0;
    tree.show_more_children(a);
    await settle();
    expect(pages()).toEqual([[200, 200]]);
    expect(pagination()).toMatchObject({ loadedCount: 400, totalCount: 450 });

    backend.calls.length = 0;
    tree.show_more_children(a);
    await settle();
    expect(pages()).toEqual([[400, 200]]);
    expect(pagination()).toBeUndefined();
    expect(tree.snapshot().cache.get(1)?.children).toHaveLength(450);
  });

  it("keeps the shown children and reports the failure of a show-more load below them", async () => {
    const backend = backend_with_folders(450);
    const tree = await mounted(backend);
    tree.toggle_folder(node_of(backend, 1));
    await settle();
    backend.fail = (args) => (args.offset === 200 ? "database is locked" : undefined);
    tree.show_more_children(node_of(backend, 1));
    await settle();
    const branch = tree.snapshot().cache.get(1);
    expect(branch).toMatchObject({ loading: false, error: "database is locked", totalChildren: 450 });
    expect(branch?.children).toHaveLength(200);
    const rows = row_names(tree);
    expect(rows.slice(rows.indexOf("a"), rows.indexOf("b"))).toHaveLength(1 + 200 + 1);
    expect(rows[rows.indexOf("b") - 1]).toBe("[error]");

    backend.fail = undefined;
    tree.retry_branch(1);
    await settle();
    expect(tree.snapshot().cache.get(1)).toMatchObject({ error: null, requestedCount: 400 });
    expect(tree.snapshot().cache.get(1)?.children).toHaveLength(400);
  });

  it("shows a child that came back on two pages once", async () => {
    const backend = backend_with_folders(0);
    for (let id = 1000; id < 1250; id += 1) backend.add(make_file(id, `f${id}`, 1));
    const tree = await mounted(backend);
    const browse = backend.browse;
    // The scan grew between the two requests: the last child of page one shifts to the head of page two.
    const shifted = node_of(backend, 1199);
    const answer = async (args: Parameters<typeof browse>[0]) => {
      const result = await browse(args);
      return args.offset === 200 ? { ...result, children: [shifted, ...result.children] } : result;
    };
    (tree as unknown as { host: { browse: typeof browse } }).host.browse = answer;
    tree.toggle_folder(node_of(backend, 1));
    await settle();
    tree.show_more_children(node_of(backend, 1));
    await settle();
    const ids = tree.snapshot().cache.get(1)?.children.map((child) => child.id) ?? [];
    expect(ids).toHaveLength(250);
    expect(new Set(ids).size).toBe(250);
  });
});

describe("answers that no longer fit are dropped", () => {
  it.each([
    ["the folder was collapsed", (tree: TreeController, backend: FakeTreeBackend) => tree.toggle_folder(node_of(backend, 1))],
    ["the metric changed", (tree: TreeController) => tree.set_metric("allocated")],
    ["the view was left", (tree: TreeController) => tree.set_active(false)],
    ["all folders were collapsed", (tree: TreeController) => tree.collapse_all()],
    ["the tree was unmounted", (tree: TreeController) => tree.unmount(), true],
  ])("when %s", async (_name, interrupt, gone = false) => {
    const backend = backend_with_folders();
    const tree = await mounted(backend);
    backend.hold = true;
    tree.toggle_folder(node_of(backend, 1));
    expect(tree.snapshot().cache.get(1)?.loading).toBe(true);
    interrupt(tree, backend);
    backend.release(1);
    await settle();
    const branch = tree.snapshot().cache.get(1);
    expect(branch?.children).toEqual([]);
    expect(branch?.revision).toBe(0);
    // Whatever dropped the load also ended its loading state, unless the tree itself has gone.
    if (!gone) expect(branch?.loading).toBe(false);
  });

  it("reloads the shown folders under a new metric, keeping the rows until the answers come", async () => {
    const backend = backend_with_folders();
    const tree = await mounted(backend);
    tree.toggle_folder(node_of(backend, 1));
    await settle();
    backend.hold = true;
    backend.calls.length = 0;
    tree.set_metric("allocated");
    expect(row_names(tree)).toContain("a0");
    expect(backend.calls.map((call) => [call.nodeId, call.metric])).toEqual([[0, "allocated"], [1, "allocated"]]);
    expect(tree.snapshot().cache.get(1)?.loading).toBe(false);
  });

  it("loads a folder again under the new metric when it comes back into view", async () => {
    // F is the largest file size but the smallest on disk, and last on disk of a root of 250 folders.
    const backend = new FakeTreeBackend().add(make_node(0, "root", null));
    for (let id = 2; id <= 250; id += 1) backend.add(make_node(id, `d${id}`, 0, { logicalBytes: "10" }));
    backend.add(make_node(1, "F", 0, { logicalBytes: "999999", allocatedBytes: "1" }));
    backend.add(make_file(1001, "f1", 1), make_file(1002, "f2", 1));
    backend.bySize = true;
    const tree = await mounted(backend);
    const release_all = async () => {
      while (backend.held.length > 0) {
        backend.release();
        await settle();
      }
    };
    backend.hold = true;
    tree.toggle_folder(node_of(backend, 1));
    tree.set_metric("allocated");
    await release_all();
    expect(row_names(tree)).not.toContain("F");

    backend.calls.length = 0;
    tree.show_more_children(node_of(backend, 0));
    await release_all();
    expect(row_names(tree).slice(-3)).toEqual(["F", "f1", "f2"]);
    expect(backend.calls.filter((call) => call.nodeId === 1).map((call) => call.metric)).toEqual(["allocated"]);
    expect([tree.running_count(), tree.queued().length]).toEqual([0, 0]);
  });

  it("reloads every expansion in the background on return to the view", async () => {
    const backend = backend_with_folders();
    const tree = await mounted(backend);
    tree.toggle_folder(node_of(backend, 1));
    await settle();
    tree.set_active(false);
    backend.calls.length = 0;
    backend.hold = true;
    tree.set_active(true);
    expect(backend.calls.map((call) => call.nodeId)).toEqual([0, 1]);
    expect(tree.snapshot().expanded).toEqual(new Set([0, 1]));
    expect([...tree.snapshot().cache.values()].some((branch) => branch.loading)).toBe(false);
  });
});

// While a scan runs, the root and the folders it is still walking are incomplete.
function running_backend(): FakeTreeBackend {
  return backend_with_folders().add(make_node(0, "root", null, { complete: false }), make_node(1, "a", 0, { complete: false }));
}

describe("refreshing a running scan", () => {
  it("does not stack a tick on a running load, and refreshes once more when the scan ends", async () => {
    const backend = running_backend();
    const tree = await mounted(backend, { scanStatus: "scanning" });
    tree.toggle_folder(node_of(backend, 1));
    await settle();
    backend.hold = true;
    backend.calls.length = 0;
    tree.tick();
    expect(backend.calls.map((call) => call.nodeId)).toEqual([0, 1]);
    tree.tick();
    expect(backend.calls).toHaveLength(2);

    // The scan ends while the tick's loads still run: the final refresh waits for them.
    tree.set_scan_status("completed");
    expect(backend.calls).toHaveLength(2);
    backend.hold = false;
    backend.release();
    backend.release();
    await settle();
    expect(backend.calls.map((call) => call.nodeId)).toEqual([0, 1, 0, 1]);
    tree.tick();
    await settle();
    expect(backend.calls).toHaveLength(4);
  });

  it("writes nothing for a refresh that brings what is shown, and keeps the children that did not change", async () => {
    const backend = running_backend();
    const tree = await mounted(backend, { scanStatus: "scanning" });
    tree.toggle_folder(node_of(backend, 1));
    await settle();
    let changes = 0;
    tree.subscribe(() => (changes += 1));
    const before = tree.snapshot();
    tree.tick();
    await settle();
    expect(changes).toBe(0);
    expect(tree.snapshot()).toBe(before);

    // One file of a grows: only its record is new, and b, c and d keep theirs.
    backend.add(make_file(10001, "a1", 1, { logicalBytes: "999" }));
    tree.tick();
    await settle();
    expect(changes).toBe(1);
    const [shown, held] = [tree.snapshot().cache, before.cache];
    expect(shown.get(0)!.children).toBe(held.get(0)!.children);
    expect(shown.get(1)!.children.map((node, index) => node === held.get(1)!.children[index])).toEqual([true, false, true]);
  });

  it("passes over a folder walked to its end until the scan ends, then reads it once more", async () => {
    const backend = running_backend();
    const tree = await mounted(backend, { scanStatus: "scanning" });
    for (const id of [1, 2]) tree.toggle_folder(node_of(backend, id));
    await settle();
    backend.calls.length = 0;
    tree.tick();
    await settle();
    // b is complete; a becomes complete with this tick's answer, and the next tick passes over it too.
    expect(backend.calls.map((call) => call.nodeId)).toEqual([0, 1]);
    backend.add(make_node(1, "a", 0));
    backend.calls.length = 0;
    tree.tick();
    await settle();
    tree.tick();
    await settle();
    expect(backend.calls.map((call) => call.nodeId)).toEqual([0, 1, 0]);
    backend.calls.length = 0;
    tree.set_scan_status("completed");
    await settle();
    expect(backend.calls.map((call) => call.nodeId)).toEqual([0, 1, 2]);
  });

  it("retries a failed root on its own only while the scan runs", async () => {
    const backend = backend_with_folders();
    backend.fail = () => "This folder is not available yet.";
    const tree = await mounted(backend, { scanStatus: "scanning" });
    expect(tree.snapshot().cache.get(0)).toMatchObject({ node: null, error: "This folder is not available yet." });
    tree.tick();
    await settle();
    expect(backend.calls).toHaveLength(2);

    tree.set_scan_status("failed");
    await settle();
    expect(backend.calls).toHaveLength(2);
    backend.fail = undefined;
    tree.retry_branch(0);
    await settle();
    expect(tree.snapshot().cache.get(0)?.node?.name).toBe("root");
  });
});

describe("what a live refresh and Show more cost with a large folder open", () => {
  const FILES = 10200;
  // root ─ big (still being walked) ─ FILES files, largest first by id
  function big_backend(): FakeTreeBackend {
    const backend = new FakeTreeBackend().add(
      make_node(0, "root", null, { complete: false }),
      make_node(1, "big", 0, { complete: false }),
    );
    for (let place = 0; place < FILES; place += 1) backend.add(make_file(100000 + place, `f${place}`, 1));
    return backend;
  }

  async function with_loaded(loaded: number) {
    const backend = big_backend();
    const tree = await mounted(backend, { scanStatus: "scanning" });
    tree.toggle_folder(node_of(backend, 1));
    await settle();
    while ((tree.snapshot().cache.get(1)?.children.length ?? 0) < loaded) {
      tree.show_more_children(node_of(backend, 1));
      await settle();
    }
    backend.calls.length = 0;
    return { backend, tree };
  }

  const calls_for_big = (backend: FakeTreeBackend) => backend.calls.filter((call) => call.nodeId === 1);
  const rows_read = (backend: FakeTreeBackend) =>
    calls_for_big(backend).reduce((sum, call) => sum + Math.max(0, Math.min(call.limit, FILES - call.offset)), 0);

  // The same folder with more and more loaded: a tick reads the places the view draws (or, with none drawn, one
  // child for the count), and one Show more reads one page, whatever the number loaded.
  it.each<[number, ReadRange[] | undefined, number, number]>([
    [200, undefined, 1, 200],
    [1000, undefined, 1, 1],
    [5000, undefined, 1, 1],
    [5000, [{ offset: 0, limit: 30 }], 1, 30],
    [10000, [{ offset: 9975, limit: 25 }], 1, 25],
    [10000, [{ offset: 0, limit: 1 }, { offset: 6000, limit: 30 }], 2, 31],
  ])("%i loaded, drawn %j: a tick makes %i calls reading %i rows; Show more one call of 200", async (loaded, drawn, calls, rows) => {
    const { backend, tree } = await with_loaded(loaded);
    tree.set_drawn_places(new Map(drawn === undefined ? [] : [[1, drawn]]));
    tree.tick();
    await settle();
    expect([calls_for_big(backend).length, rows_read(backend)]).toEqual([calls, rows]);

    backend.calls.length = 0;
    tree.show_more_children(node_of(backend, 1));
    await settle();
    expect(calls_for_big(backend).map((call) => [call.offset, call.limit])).toEqual([[loaded, 200]]);
    expect(tree.snapshot().cache.get(1)?.children).toHaveLength(loaded + 200);
  });

  it("shows what changed in the places drawn at once, and the whole true order after the scan", async () => {
    const { backend, tree } = await with_loaded(5000);
    tree.set_drawn_places(new Map([[1, [{ offset: 4990, limit: 10 }]]]));
    // The scan finds a large file that sorts first, and a drawn file changes: the tick shows the changed one at
    // once; the head of the folder is not drawn, and waits for the final refresh.
    backend.bySize = true;
    const changed = { ...backend.children_of(1)[4995], allocatedBytes: "77" };
    const newcomer = make_file(99, "new-first", 1, { logicalBytes: "999999" });
    backend.add(changed, newcomer);
    tree.tick();
    await settle();
    const shown = () => tree.snapshot().cache.get(1)!.children;
    expect(shown().find((node) => node.id === changed.id)).toEqual(changed);
    expect(shown()[0].id).not.toBe(newcomer.id);
    expect(new Set(shown().map((node) => node.id)).size).toBe(shown().length);

    tree.set_scan_status("completed");
    await settle();
    const truth = [newcomer, ...backend.children_of(1).filter((node) => node !== newcomer)].slice(0, 5000);
    expect(shown().map((node) => node.id)).toEqual(truth.map((node) => node.id));
    expect(tree.snapshot().cache.get(1)?.totalChildren).toBe(FILES + 1);
  });
});

describe("collapsing", () => {
  it("makes the folder current when the current entry was inside it, and drops its queued loads", async () => {
    const backend = backend_with_folders();
    const tree = await mounted(backend);
    tree.toggle_folder(node_of(backend, 1));
    await settle();
    tree.select(10001);
    backend.hold = true;
    tree.toggle_folder(node_of(backend, 2));
    tree.toggle_folder(node_of(backend, 3));
    tree.toggle_folder(node_of(backend, 4));
    tree.toggle_folder(node_of(backend, 4));
    expect(tree.queued()).toEqual([]);
    tree.toggle_folder(node_of(backend, 1));
    expect(tree.snapshot().selectedId).toBe(1);
    expect(tree.snapshot().expanded).toEqual(new Set([0, 2, 3]));

    tree.collapse_all();
    expect(tree.snapshot()).toMatchObject({ selectedId: 0, expanded: new Set([0]) });
  });
});
