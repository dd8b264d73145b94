import type { SizeMetric } from "../shared/choices";
import type { BrowseResult, NodeInfo, ScanStatus } from "../shared/records";
import { BranchState } from "./branch_state";
import { kept_if_same } from "../shared/same_answer";
import { dedupe_nodes } from "./dedupe_nodes";
import { load_pages } from "./load_pages";
import { LoadQueue } from "./load_queue";
import { merge_ranges, spliced_children, whole, type ReadPiece, type ReadRange } from "./read_ranges";
import { RefreshMarks } from "./refresh_marks";
import {
  collapse_all_change,
  collapse_change,
  expand_change,
  retry_change,
  show_more_change,
  type TreeChange,
  type TreeView,
} from "./tree_actions";
import { is_folder, PAGE_LIMIT, ROOT_ID, type TreeBranch, type TreeLoadRequest } from "./tree_types";
import { VisibleMemo } from "./visible_memo";
import { visible_expanded_folders } from "./visible_expanded_folders";

// The folder tree's coordinator, apart from React so that the queue can be driven and tested directly: it applies
// the actions' changes to the branch state, keeps the load queue going, and drops every answer that no longer fits.
//
// Every load notes the generation (whole tree), the metric and its branch's version, and drops its answer when any
// of them changed or the folder is no longer shown. The view reads `snapshot()` and is told of every change through
// `subscribe`.

export interface BrowseArgs {
  scanId: string;
  nodeId: number;
  search: string;
  offset: number;
  limit: number;
  metric: SizeMetric;
}

// What the controller needs from the page around it.
export interface TreeHost {
  desktop: boolean;
  browse(args: BrowseArgs): Promise<BrowseResult>;
}

// What it needs from the rendered grid: an action that moves the current row moves the focus with it.
export interface TreeFocusView {
  focus_inside(): boolean;
  focus_row(id: number): void;
}

export type TreeSnapshot = TreeView;

export interface TreeSettings {
  scanId: string;
  scanStatus: ScanStatus;
  metric: SizeMetric;
  active: boolean;
}

// The answer's children, each as the object already held when it is equal to it; the held list itself when
// every child is.
function kept_children(held: readonly NodeInfo[], answer: NodeInfo[]): NodeInfo[] {
  const byId = new Map(held.map((node) => [node.id, node]));
  const kept = answer.map((node) => kept_if_same(byId.get(node.id) ?? null, node));
  const same = kept.length === held.length && kept.every((node, index) => node === held[index]);
  return same ? (held as NodeInfo[]) : kept;
}

// The revision alone does not count: it only says which of a folder's two records, its own or its parent's
// entry, is the fresher, and an unchanged answer leaves both as they were.
function changes_nothing(branch: TreeBranch, patch: Partial<TreeBranch>): boolean {
  return (Object.keys(patch) as (keyof TreeBranch)[]).every((key) => key === "revision" || patch[key] === branch[key]);
}

function refresh_target(branch: TreeBranch | undefined): number {
  return Math.max(branch?.requestedCount || PAGE_LIMIT, branch?.children.length ?? 0);
}

// What a live tick reads of a folder: all of it while it fits one page; beyond that the places the view draws, or
// only its first child (for its count and its own record) when none is drawn. So a tick costs what the view
// shows, however many children the person has loaded; the final refresh after the scan reads all again.
export function tick_ranges(target: number, drawn: readonly ReadRange[] | undefined): ReadRange[] {
  if (target <= PAGE_LIMIT) return whole(target);
  if (drawn === undefined || drawn.length === 0) return [{ offset: 0, limit: 1 }];
  return merge_ranges(drawn, []);
}

export class TreeController {
  private readonly branches = new BranchState((before) => this.queue_newly_visible(before));
  private readonly loads = new LoadQueue();
  private readonly refresh = new RefreshMarks();
  private readonly visible = new VisibleMemo();
  private settings: TreeSettings;
  private view: TreeFocusView | undefined;
  private drawn: ReadonlyMap<number, readonly ReadRange[]> = new Map();
  private revisionCounter = 0;
  private generation = 0;
  private mounted = false;

  constructor(
    private readonly host: TreeHost,
    settings: TreeSettings,
  ) {
    this.settings = { ...settings };
  }

  // --- for the view -------------------------------------------------------------------------------------------

  subscribe = this.branches.subscribe;
  snapshot = this.branches.snapshot;

  attach_view(view: TreeFocusView | undefined): void {
    this.view = view;
  }

  // The view tells which places of each folder it draws, at every draw.
  set_drawn_places(drawn: ReadonlyMap<number, readonly ReadRange[]>): void {
    this.drawn = drawn;
  }

  queued(): readonly TreeLoadRequest[] {
    return this.loads.queued();
  }

  running_count(): number {
    return this.loads.running_count();
  }

  select(id: number): void {
    if (this.snapshot().selectedId !== id) this.branches.set({ selectedId: id });
  }

  is_branch_visible(id: number): boolean {
    const { cache, expanded } = this.snapshot();
    return id === ROOT_ID || this.visible.ids(cache, expanded).has(id);
  }

  // --- lifecycle ----------------------------------------------------------------------------------------------

  mount(): void {
    this.mounted = true;
    this.ensure_root_branch();
    if (this.settings.active) this.pump_load_queue();
  }

  unmount(): void {
    this.mounted = false;
    this.generation += 1;
    this.loads.clear();
  }

  set_active(active: boolean): void {
    if (this.settings.active === active) return;
    this.settings.active = active;
    if (active) this.activate();
    else this.drop_running_loads();
  }

  set_metric(metric: SizeMetric): void {
    if (this.settings.metric === metric) return;
    this.settings.metric = metric;
    this.drop_running_loads();
    if (this.settings.active) this.refresh_expanded_branches();
  }

  set_scan_status(status: ScanStatus): void {
    const wasScanning = this.settings.scanStatus === "scanning";
    this.settings.scanStatus = status;
    if (!wasScanning || status === "scanning") return;
    this.refresh.finalPending = true;
    if (this.settings.active && this.is_idle()) {
      this.refresh.finalPending = false;
      this.refresh_expanded_branches();
    }
  }

  // The live refresh's tick: never stacks on a refresh, a running load or a waiting request. A folder that its own
  // last load found complete has been walked to its end: nothing in it changes before the scan ends, when the
  // final refresh reads every folder again. With thousands of rows open, those are most of the folders shown.
  tick(): void {
    if (!this.host.desktop || !this.settings.active || this.settings.scanStatus !== "scanning") return;
    if (!this.is_idle()) return;
    this.refresh.inProgress = true;
    for (const id of this.visible_ids_in_order()) {
      const branch = this.branch(id);
      if (branch?.node?.complete === true && branch.revision > 0) continue;
      const target = refresh_target(branch);
      this.loads.add(id, target, true, tick_ranges(target, this.drawn.get(id)));
    }
    this.pump_load_queue();
  }

  // --- user actions -------------------------------------------------------------------------------------------

  toggle_folder(node: NodeInfo): void {
    if (!is_folder(node)) return;
    const view = this.snapshot();
    this.apply(view.expanded.has(node.id) ? collapse_change(view, node) : expand_change(view, node));
  }

  show_more_children(parent: NodeInfo): void {
    const change = show_more_change(this.snapshot(), parent);
    if (change !== undefined) this.apply(change);
  }

  retry_branch(id: number): void {
    this.apply(retry_change(this.snapshot(), id));
  }

  collapse_all(): void {
    this.apply(collapse_all_change(this.snapshot()));
  }

  private apply(change: TreeChange): void {
    const rest: Partial<TreeView> = {};
    if (change.expanded !== undefined) rest.expanded = change.expanded;
    if (change.selectedId !== undefined) rest.selectedId = change.selectedId;
    this.branches.write(change.patches, rest);
    const drop = change.dropQueued;
    if (drop !== undefined) this.loads.keep((id) => !drop(id));
    if (change.focusRow !== undefined && this.view?.focus_inside()) this.view.focus_row(change.focusRow);
    if (change.load === undefined) return;
    this.loads.add(change.load.id, change.load.target, change.load.isRefresh, change.load.ranges);
    this.pump_load_queue();
  }

  // --- loading ------------------------------------------------------------------------------------------------

  private ensure_root_branch(): void {
    if (!this.host.desktop) return;
    const root = this.branch(ROOT_ID);
    if (root === undefined) {
      this.branches.write([[ROOT_ID, { loading: true }]]);
      this.loads.add(ROOT_ID, PAGE_LIMIT, false);
    } else if (root.node === null && root.error === null) {
      this.branches.write([[ROOT_ID, { loading: true }]]);
      this.loads.add(ROOT_ID, root.requestedCount || PAGE_LIMIT, false);
    }
  }

  private refresh_expanded_branches(): void {
    if (!this.host.desktop || !this.settings.active) return;
    this.refresh.inProgress = true;
    for (const id of this.visible_ids_in_order()) {
      if (!this.skips_failed_root(id)) this.loads.add(id, refresh_target(this.branch(id)), true);
    }
    this.pump_load_queue();
  }

  private pump_load_queue = (): void => {
    if (!this.mounted || !this.settings.active) return;
    this.loads.keep((id) => this.is_branch_visible(id));
    for (const { request, loadNumber } of this.loads.take_startable()) void this.load_branch(request, loadNumber);
    if (!this.loads.is_idle()) return;
    this.refresh.inProgress = false;
    if (this.settings.active && this.refresh.take_final()) this.refresh_expanded_branches();
  };

  private async load_branch(request: TreeLoadRequest, loadNumber: number): Promise<void> {
    try {
      await this.run_load(request);
    } finally {
      this.loads.finish(request.nodeId, loadNumber);
      queueMicrotask(this.pump_load_queue);
    }
  }

  private async run_load({ nodeId, targetCount: target, isRefresh, ranges }: TreeLoadRequest): Promise<void> {
    const { scanId } = this.settings;
    if (!this.host.desktop || !this.mounted || !this.settings.active || !this.is_branch_visible(nodeId)) return;
    const generation = this.generation;
    const metric = this.settings.metric;
    const version = this.branch(nodeId)?.version ?? 1;
    this.revisionCounter += 1;
    const revision = this.revisionCounter;
    if (!isRefresh) {
      const requestedCount = Math.max(target, this.branch(nodeId)?.requestedCount ?? 0);
      this.branches.write([[nodeId, { loading: true, error: null, requestedCount, version }]]);
    }
    const stale = () =>
      !this.mounted ||
      !this.settings.active ||
      this.generation !== generation ||
      this.settings.metric !== metric ||
      (this.branch(nodeId)?.version ?? 1) !== version ||
      !this.is_branch_visible(nodeId);
    const browse = ({ offset, limit }: { offset: number; limit: number }) =>
      this.host.browse({ scanId, nodeId, search: "", offset, limit, metric });
    const outcome = await load_pages(ranges, browse, stale);
    if (outcome.kind === "stale") return;
    if (outcome.kind === "failed") {
      if ((this.branch(nodeId)?.version ?? 1) === version) {
        this.branches.write([[nodeId, { loading: false, error: outcome.error }]]);
      }
      return;
    }
    this.apply_load(nodeId, target, version, revision, outcome.first, outcome.pieces);
  }

  // A refresh that brings what the branch holds writes nothing, and children equal to those shown keep their
  // objects: every write makes the rows anew, and while a scan runs most refreshes change nothing.
  private apply_load(
    nodeId: number,
    target: number,
    version: number,
    revision: number,
    first: BrowseResult | undefined,
    pieces: ReadPiece[],
  ): void {
    const branch = this.branch(nodeId);
    if ((branch?.version ?? 1) !== version) return;
    const read = pieces.map((piece) => ({ ...piece, children: dedupe_nodes(piece.children) }));
    const children = spliced_children(branch?.children ?? [], read);
    const keepsNewerNode = branch?.node != null && branch.revision > revision;
    const patch: Partial<TreeBranch> = {
      children: kept_children(branch?.children ?? [], children),
      totalChildren: first?.totalChildren ?? children.length,
      requestedCount: Math.max(target, children.length, branch?.requestedCount ?? 0),
      loading: false,
      error: null,
    };
    if (!keepsNewerNode) {
      const node = first?.node ?? branch?.node ?? null;
      patch.node = branch?.node != null && node !== null ? kept_if_same(branch.node, node) : node;
      patch.revision = revision;
    }
    if (branch !== undefined && changes_nothing(branch, patch)) return;
    this.branches.write([[nodeId, patch]]);
  }

  // --- helpers ------------------------------------------------------------------------------------------------

  private activate(): void {
    this.ensure_root_branch();
    this.refresh.finalPending = false;
    for (const id of this.visible_ids_in_order()) {
      if (this.skips_failed_root(id)) continue;
      const branch = this.branch(id);
      const isRefresh = (branch?.children.length ?? 0) > 0 || branch?.node != null;
      this.loads.add(id, refresh_target(branch), isRefresh);
    }
    this.pump_load_queue();
  }

  // Leaving the view or changing the metric: every running load drops its answer, and nothing waits.
  private drop_running_loads(): void {
    this.generation += 1;
    this.loads.clear();
    this.refresh.inProgress = false;
    const patches: [number, Partial<TreeBranch>][] = [];
    for (const [id, branch] of this.snapshot().cache) {
      if (branch.loading) patches.push([id, { loading: false, version: branch.version + 1 }]);
    }
    this.branches.write(patches);
  }

  private skips_failed_root(id: number): boolean {
    const root = this.branch(id);
    return id === ROOT_ID && root?.error != null && root.node === null && this.settings.scanStatus !== "scanning";
  }

  private is_idle(): boolean {
    return this.loads.is_idle() && !this.refresh.inProgress;
  }

  private branch(id: number): TreeBranch | undefined {
    return this.branches.branch(id);
  }

  private visible_ids_in_order(): number[] {
    const { cache, expanded } = this.snapshot();
    return visible_expanded_folders(cache, expanded);
  }

  // The queue drops, and a load abandons, a folder that is no longer shown; nothing else asks for it again. So an
  // expanded folder that a write brings back into view (a new page of its parent, a refresh in a new order) is
  // loaded again: it may still read "Loading …", or hold children of an old metric.
  private queue_newly_visible(before: TreeView): void {
    if (!this.host.desktop || !this.mounted || !this.settings.active) return;
    const visibleBefore = this.visible.ids(before.cache, before.expanded);
    const { cache, expanded } = this.snapshot();
    const visibleAfter = this.visible.ids(cache, expanded);
    if (visibleAfter === visibleBefore) return;
    let queued = false;
    for (const id of visibleAfter) {
      if (id === ROOT_ID || visibleBefore.has(id)) continue;
      const branch = this.branch(id);
      const loadedBefore = (branch?.children.length ?? 0) > 0 || (branch?.revision ?? 0) > 0;
      this.loads.add(id, refresh_target(branch), loadedBefore);
      queued = true;
    }
    if (queued) queueMicrotask(this.pump_load_queue);
  }
}
