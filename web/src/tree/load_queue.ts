import type { TreeLoadRequest } from "./tree_types";

// One request per folder: a second ask for a queued folder widens it instead of queueing again.
export function queue_branch_load(
  queue: readonly TreeLoadRequest[],
  nodeId: number,
  targetCount: number,
  isRefresh: boolean,
): TreeLoadRequest[] {
  const index = queue.findIndex((request) => request.nodeId === nodeId);
  if (index < 0) return [...queue, { nodeId, targetCount, isRefresh }];
  const queued = queue[index];
  const merged = {
    nodeId,
    targetCount: Math.max(queued.targetCount, targetCount),
    isRefresh: queued.isRefresh || isRefresh,
  };
  return queue.map((request, at) => (at === index ? merged : request));
}
