import type { SizeMetric } from "../shared/choices";
import { describe_error } from "../shared/describe_error";
import type { BrowseResult, NodeInfo, ScanStatus } from "../shared/records";
import { ancestor_chain } from "./ancestor_chain";
import { dedupe_nodes } from "./dedupe_nodes";
import { queue_branch_load } from "./load_queue";
import {
  is_folder,
  PAGE_LIMIT,
  ROOT_ID,
  type BranchCache,
  type FocusRecovery,
  type TreeBranch,
  type TreeLoadRequest,
} from "./tree_types";
import { visible_expanded_folders } from "./visible_expanded_folders";

// The folder tree's state and its loading, apart from React so that the queue can be driven and tested directly.
//
// Loads run at most two at a time and never two for one folder. Every load notes the generation (whole tree), the
// metric and its branch's version, and drops its answer when any of them changed or the folder is no longer shown.
// The view reads `snapshot()` and is told of every change through `subscribe`.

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

// What it needs from the rendered grid, for the focus.
export interface TreeFocusView {
  focus_inside(): boolean;
  focused_row_id(): number | undefined;
  focus_row(id: number): void;
}

export interface TreeSnapshot {
  cache: BranchCache;
  expanded: ReadonlySet<number>;
  selectedId: number;
}

export interface TreeSettings {
  scanId: string;
  scanStatus: ScanStatus;
  metric: SizeMetric;
  active: boolean;
}

const MAX_RUNNING_LOADS = 2;

function new_branch(nodeId: number): TreeBranch {
  return {
    nodeId,
    node: null,
    children: [],
    totalChildren: 0,
    requestedCount: PAGE_LIMIT,
    loading: false,
    error: null,
    version: 1,
    revision: 0,
  };
}

function refresh_target(branch: TreeBranch | undefined): number {
  return Math.max(branch?.requestedCount || PAGE_LIMIT, branch?.children.length ?? 0);
}

export class TreeController {
  private state: TreeSnapshot = { cache: new Map(), expanded: new Set([ROOT_ID]), selectedId: ROOT_ID };
  private readonly listeners = new Set<() => void>();
  private settings: TreeSettings;
  private view: TreeFocusView | undefined;

  private queue: TreeLoadRequest[] = [];
  private readonly running = new Map<number, number>();
  private loadCounter = 0;
  private revisionCounter = 0;
  private generation = 0;
  private mounted = false;
  private refreshInProgress = false;
  private finalRefreshPending = false;
  private focusRecovery: FocusRecovery | null = null;
  private visibleMemo: { cache: BranchCache; expanded: ReadonlySet<number>; ids: Set<number> } | undefined;

  constructor(
    private readonly host: TreeHost,
    settings: TreeSettings,
  ) {
    this.settings = { ...settings };
  }

  // --- for the view -------------------------------------------------------------------------------------------

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  snapshot = (): TreeSnapshot => this.state;

  attach_view(view: TreeFocusView | undefined): void {
    this.view = view;
  }

  queued(): readonly TreeLoadRequest[] {
    return this.queue;
  }

  running_count(): number {
    return this.running.size;
  }

  select(id: number): void {
    if (this.state.selectedId !== id) this.set_state({ selectedId: id });
  }

  // Hands the recorded recovery to the caller once, as the rows it was taken for change.
  take_focus_recovery(): FocusRecovery | null {
    const recovery = this.focusRecovery;
    this.focusRecovery = null;
    return recovery;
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
    this.queue = [];
  }

  set_active(active: boolean): void {
    if (this.settings.active === active) return;
    this.settings.active = active;
    if (active) {
      this.activate();
    } else {
      this.drop_running_loads();
    }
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
    this.finalRefreshPending = true;
    if (this.settings.active && this.is_idle()) {
      this.finalRefreshPending = false;
      this.refresh_expanded_branches();
    }
  }

  // The live refresh's tick: never stacks on a refresh, a running load or a waiting request.
  tick(): void {
    if (!this.host.desktop || !this.settings.active || this.settings.scanStatus !== "scanning") return;
    if (!this.is_idle()) return;
    this.refreshInProgress = true;
    for (const id of this.visible_ids_in_order()) this.queue_load(id, refresh_target(this.branch(id)), true);
    this.pump_load_queue();
  }

  // --- user actions -------------------------------------------------------------------------------------------

  toggle_folder(node: NodeInfo): void {
    if (!is_folder(node)) return;
    if (this.state.expanded.has(node.id)) {
      this.collapse(node);
    } else {
      this.expand(node);
    }
  }

  show_more_children(parent: NodeInfo): void {
    const branch = this.branch(parent.id);
    if (branch === undefined || branch.loading) return;
    const target = Math.max(branch.requestedCount, branch.children.length + PAGE_LIMIT);
    this.write_branches([[parent.id, { loading: true, requestedCount: target, version: branch.version + 1 }]]);
    this.queue_load(parent.id, target, false);
    this.pump_load_queue();
  }

  retry_branch(id: number): void {
    const branch = this.branch(id);
    const target = branch?.requestedCount || PAGE_LIMIT;
    const version = (branch?.version ?? 0) + 1;
    if (branch !== undefined) {
      this.write_branches([[id, { loading: true, error: null, version }]]);
    } else if (id === ROOT_ID) {
      this.write_branches([[id, { requestedCount: target, loading: true, version }]]);
    }
    this.queue_load(id, target, false);
    this.pump_load_queue();
  }

  collapse_all(): void {
    const patches: [number, Partial<TreeBranch>][] = [];
    for (const [id, branch] of this.state.cache) {
      if (id !== ROOT_ID) patches.push([id, { version: branch.version + 1, loading: false }]);
    }
    this.write_branches(patches, { expanded: new Set([ROOT_ID]), selectedId: ROOT_ID });
    this.queue = this.queue.filter((request) => request.nodeId === ROOT_ID);
    if (this.view?.focus_inside()) this.view.focus_row(ROOT_ID);
  }

  // --- loading ------------------------------------------------------------------------------------------------

  is_branch_visible(id: number): boolean {
    return id === ROOT_ID || this.visible_ids().has(id);
  }

  private ensure_root_branch(): void {
    if (!this.host.desktop) return;
    const root = this.branch(ROOT_ID);
    if (root === undefined) {
      this.write_branches([[ROOT_ID, { loading: true }]]);
      this.queue_load(ROOT_ID, PAGE_LIMIT, false);
    } else if (root.node === null && root.error === null) {
      this.write_branches([[ROOT_ID, { loading: true }]]);
      this.queue_load(ROOT_ID, root.requestedCount || PAGE_LIMIT, false);
    }
  }

  private refresh_expanded_branches(): void {
    if (!this.host.desktop || !this.settings.active) return;
    this.refreshInProgress = true;
    for (const id of this.visible_ids_in_order()) {
      if (this.skips_failed_root(id)) continue;
      this.queue_load(id, refresh_target(this.branch(id)), true);
    }
    this.pump_load_queue();
  }

  private pump_load_queue = (): void => {
    if (!this.mounted || !this.settings.active) return;
    this.queue = this.queue.filter((request) => this.is_branch_visible(request.nodeId));
    while (this.running.size < MAX_RUNNING_LOADS && this.queue.length > 0) {
      const next = this.queue.find((request) => !this.running.has(request.nodeId));
      if (next === undefined) break;
      this.queue = this.queue.filter((request) => request !== next);
      void this.load_branch(next.nodeId, next.targetCount, next.isRefresh);
    }
    if (this.running.size > 0 || this.queue.length > 0) return;
    this.refreshInProgress = false;
    if (this.finalRefreshPending && this.settings.active) {
      this.finalRefreshPending = false;
      this.refresh_expanded_branches();
    }
  };

  private async load_branch(nodeId: number, target: number, isRefresh: boolean): Promise<void> {
    this.loadCounter += 1;
    const loadNumber = this.loadCounter;
    this.running.set(nodeId, loadNumber);
    try {
      await this.run_load(nodeId, target, isRefresh);
    } finally {
      if (this.running.get(nodeId) === loadNumber) this.running.delete(nodeId);
      queueMicrotask(this.pump_load_queue);
    }
  }

  private async run_load(nodeId: number, target: number, isRefresh: boolean): Promise<void> {
    const { scanId } = this.settings;
    if (!this.host.desktop || !this.mounted || !this.settings.active || !this.is_branch_visible(nodeId)) return;
    const generation = this.generation;
    const metric = this.settings.metric;
    const version = this.branch(nodeId)?.version ?? 1;
    this.revisionCounter += 1;
    const revision = this.revisionCounter;
    if (!isRefresh) {
      const requestedCount = Math.max(target, this.branch(nodeId)?.requestedCount ?? 0);
      this.write_branches([[nodeId, { loading: true, error: null, requestedCount, version }]]);
    }
    const stale = () =>
      !this.mounted ||
      !this.settings.active ||
      this.generation !== generation ||
      this.settings.metric !== metric ||
      (this.branch(nodeId)?.version ?? 1) !== version ||
      !this.is_branch_visible(nodeId);

    let first: BrowseResult | undefined;
    const collected: NodeInfo[] = [];
    let offset = 0;
    let failure: string | undefined;
    // Each round either ends the loop or brings a full page, so it runs at most target / 200 rounds.
    while (offset < target) {
      if (stale()) return;
      const limit = Math.min(PAGE_LIMIT, target - offset);
      let answer: BrowseResult;
      try {
        answer = await this.host.browse({ scanId, nodeId, search: "", offset, limit, metric });
      } catch (error) {
        failure = describe_error(error);
        break;
      }
      if (stale()) return;
      first ??= answer;
      collected.push(...answer.children);
      offset += answer.children.length;
      if (answer.children.length < limit || collected.length >= answer.totalChildren) break;
    }
    if (stale()) return;
    if (failure !== undefined) {
      if ((this.branch(nodeId)?.version ?? 1) === version) {
        this.write_branches([[nodeId, { loading: false, error: failure }]]);
      }
      return;
    }
    this.apply_load(nodeId, target, version, revision, first, dedupe_nodes(collected));
  }

  private apply_load(
    nodeId: number,
    target: number,
    version: number,
    revision: number,
    first: BrowseResult | undefined,
    children: NodeInfo[],
  ): void {
    this.record_focus_recovery();
    const branch = this.branch(nodeId);
    if ((branch?.version ?? 1) !== version) return;
    const keepsNewerNode = branch?.node != null && branch.revision > revision;
    const patch: Partial<TreeBranch> = {
      children,
      totalChildren: first?.totalChildren ?? children.length,
      requestedCount: Math.max(target, children.length, branch?.requestedCount ?? 0),
      loading: false,
      error: null,
    };
    if (!keepsNewerNode) {
      patch.node = first?.node ?? branch?.node ?? null;
      patch.revision = revision;
    }
    this.write_branches([[nodeId, patch]]);
  }

  private record_focus_recovery(): void {
    if (!this.view?.focus_inside()) {
      this.focusRecovery = null;
      return;
    }
    const focusedId = this.view.focused_row_id() ?? this.state.selectedId;
    this.focusRecovery = { focusedId, ancestors: ancestor_chain(this.state.cache, focusedId), shouldRecover: true };
  }

  // --- helpers ------------------------------------------------------------------------------------------------

  private activate(): void {
    this.ensure_root_branch();
    this.finalRefreshPending = false;
    for (const id of this.visible_ids_in_order()) {
      if (this.skips_failed_root(id)) continue;
      const branch = this.branch(id);
      const isRefresh = (branch?.children.length ?? 0) > 0 || branch?.node != null;
      this.queue_load(id, refresh_target(branch), isRefresh);
    }
    this.pump_load_queue();
  }

  // Leaving the view or changing the metric: every running load drops its answer, and nothing waits.
  private drop_running_loads(): void {
    this.generation += 1;
    this.queue = [];
    this.refreshInProgress = false;
    const patches: [number, Partial<TreeBranch>][] = [];
    for (const [id, branch] of this.state.cache) {
      if (branch.loading) patches.push([id, { loading: false, version: branch.version + 1 }]);
    }
    this.write_branches(patches);
  }

  private collapse(node: NodeInfo): void {
    const { folders, all } = this.loaded_descendants(node.id);
    const leaving = new Set([node.id, ...folders]);
    const expanded = new Set([...this.state.expanded].filter((id) => !leaving.has(id)));
    const patches: [number, Partial<TreeBranch>][] = [];
    for (const id of leaving) {
      const branch = this.branch(id);
      if (branch !== undefined) patches.push([id, { version: branch.version + 1, loading: false }]);
    }
    // The current row may be any entry inside the folder, a file too: it has no row any more.
    const holdsSelection = this.state.selectedId === node.id || all.has(this.state.selectedId);
    this.write_branches(patches, holdsSelection ? { expanded, selectedId: node.id } : { expanded });
    this.queue = this.queue.filter((request) => !leaving.has(request.nodeId));
    if (holdsSelection && this.view?.focus_inside()) this.view.focus_row(node.id);
  }

  private expand(node: NodeInfo): void {
    const branch = this.branch(node.id);
    const hadChildren = (branch?.children.length ?? 0) > 0;
    const requestedCount = branch?.requestedCount || PAGE_LIMIT;
    const patch: Partial<TreeBranch> = {
      node: branch?.node ?? node,
      requestedCount,
      loading: !hadChildren,
      error: null,
      version: (branch?.version ?? 0) + 1,
    };
    this.write_branches([[node.id, patch]], { expanded: new Set([...this.state.expanded, node.id]) });
    this.queue_load(node.id, requestedCount, hadChildren);
    this.pump_load_queue();
  }

  // Every entry found below a folder in the loaded children, expanded or not; the folders among them apart.
  private loaded_descendants(id: number): { folders: number[]; all: Set<number> } {
    const folders: number[] = [];
    const all = new Set<number>([id]);
    const pending = [id];
    while (pending.length > 0) {
      const current = pending.pop() as number;
      for (const child of this.branch(current)?.children ?? []) {
        if (all.has(child.id)) continue;
        all.add(child.id);
        if (!is_folder(child)) continue;
        folders.push(child.id);
        pending.push(child.id);
      }
    }
    all.delete(id);
    return { folders, all };
  }

  private skips_failed_root(id: number): boolean {
    const root = this.branch(id);
    return id === ROOT_ID && root?.error != null && root.node === null && this.settings.scanStatus !== "scanning";
  }

  private is_idle(): boolean {
    return this.running.size === 0 && this.queue.length === 0 && !this.refreshInProgress;
  }

  private queue_load(id: number, target: number, isRefresh: boolean): void {
    this.queue = queue_branch_load(this.queue, id, target, isRefresh);
  }

  private branch(id: number): TreeBranch | undefined {
    return this.state.cache.get(id);
  }

  private visible_ids_in_order(): number[] {
    return visible_expanded_folders(this.state.cache, this.state.expanded);
  }

  private visible_ids(): Set<number> {
    const { cache, expanded } = this.state;
    const memo = this.visibleMemo;
    if (memo !== undefined && memo.cache === cache && memo.expanded === expanded) return memo.ids;
    const ids = new Set(visible_expanded_folders(cache, expanded));
    this.visibleMemo = { cache, expanded, ids };
    return ids;
  }

  // Writes branches (creating missing ones) and other state in one change, so the view renders once.
  private write_branches(patches: [number, Partial<TreeBranch>][], rest: Partial<TreeSnapshot> = {}): void {
    if (patches.length === 0 && Object.keys(rest).length === 0) return;
    let cache = this.state.cache;
    if (patches.length > 0) {
      const next = new Map(cache);
      for (const [id, patch] of patches) next.set(id, { ...(next.get(id) ?? new_branch(id)), ...patch, nodeId: id });
      cache = next;
    }
    this.set_state({ ...rest, cache });
  }

  private set_state(change: Partial<TreeSnapshot>): void {
    const visibleBefore = this.visible_ids();
    this.state = { ...this.state, ...change };
    this.queue_newly_visible(visibleBefore);
    for (const listener of this.listeners) listener();
  }

  // The queue drops, and a load abandons, a folder that is no longer shown; nothing else asks for it again. So an
  // expanded folder that a write brings back into view (a new page of its parent, a refresh in a new order) is
  // loaded again: it may still read "Loading …", or hold children of an old metric.
  private queue_newly_visible(visibleBefore: Set<number>): void {
    if (!this.host.desktop || !this.mounted || !this.settings.active) return;
    const visibleAfter = this.visible_ids();
    if (visibleAfter === visibleBefore) return;
    let queued = false;
    for (const id of visibleAfter) {
      if (id === ROOT_ID || visibleBefore.has(id)) continue;
      const branch = this.branch(id);
      const loadedBefore = (branch?.children.length ?? 0) > 0 || (branch?.revision ?? 0) > 0;
      this.queue_load(id, refresh_target(branch), loadedBefore);
      queued = true;
    }
    if (queued) queueMicrotask(this.pump_load_queue);
  }
}
