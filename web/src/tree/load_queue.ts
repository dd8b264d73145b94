import { merge_ranges, whole, type ReadRange } from "./read_ranges";
import type { TreeLoadRequest } from "./tree_types";

// One request per folder: a second ask for a queued folder widens it instead of queueing again, and reads the
// places of both.
export function queue_branch_load(
  queue: readonly TreeLoadRequest[],
  nodeId: number,
  targetCount: number,
  isRefresh: boolean,
  ranges: readonly ReadRange[] = whole(targetCount),
): TreeLoadRequest[] {
  const index = queue.findIndex((request) => request.nodeId === nodeId);
  if (index < 0) return [...queue, { nodeId, targetCount, isRefresh, ranges: merge_ranges(ranges, []) }];
  const queued = queue[index];
  const merged = {
    nodeId,
    targetCount: Math.max(queued.targetCount, targetCount),
    isRefresh: queued.isRefresh || isRefresh,
    ranges: merge_ranges(queued.ranges, ranges),
  };
  return queue.map((request, at) => (at === index ? merged : request));
}

const MAX_RUNNING_LOADS = 2;

// The waiting requests and the running loads: at most two run at once, and never two for one folder.
export class LoadQueue {
  private waiting: TreeLoadRequest[] = [];
  // The number of the load running for each folder.
  private readonly running = new Map<number, number>();
  private loadCounter = 0;

  queued(): readonly TreeLoadRequest[] {
    return this.waiting;
  }

  running_count(): number {
    return this.running.size;
  }

  is_idle(): boolean {
    return this.running.size === 0 && this.waiting.length === 0;
  }

  add(nodeId: number, targetCount: number, isRefresh: boolean, ranges?: readonly ReadRange[]): void {
    this.waiting = queue_branch_load(this.waiting, nodeId, targetCount, isRefresh, ranges);
  }

  keep(wanted: (nodeId: number) => boolean): void {
    this.waiting = this.waiting.filter((request) => wanted(request.nodeId));
  }

  clear(): void {
    this.waiting = [];
  }

  // Takes the requests that may start now, in queue order, each marked as running with a new load number.
  take_startable(): { request: TreeLoadRequest; loadNumber: number }[] {
    const started: { request: TreeLoadRequest; loadNumber: number }[] = [];
    while (this.running.size < MAX_RUNNING_LOADS && this.waiting.length > 0) {
      const next = this.waiting.find((request) => !this.running.has(request.nodeId));
      if (next === undefined) break;
      this.waiting = this.waiting.filter((request) => request !== next);
      this.loadCounter += 1;
      this.running.set(next.nodeId, this.loadCounter);
      started.push({ request: next, loadNumber: this.loadCounter });
    }
    return started;
  }

  finish(nodeId: number, loadNumber: number): void {
    if (this.running.get(nodeId) === loadNumber) this.running.delete(nodeId);
  }
}
