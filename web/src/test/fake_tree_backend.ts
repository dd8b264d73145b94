// Test support: an in-memory scan that answers `browse` the way the store does (one folder's children, paged),
// and can hold answers back so that a test decides when each one arrives.
import { make_node as make_record } from "./test_records";
import type { BrowseResult, NodeInfo } from "../shared/records";
import type { BrowseArgs } from "../tree/TreeController";

export function make_node(id: number, name: string, parentId: number | null, overrides: Partial<NodeInfo> = {}): NodeInfo {
  return make_record({ id, parentId, name, path: id === 0 ? "." : name, kind: "directory", ...overrides });
}

export function make_file(id: number, name: string, parentId: number, overrides: Partial<NodeInfo> = {}): NodeInfo {
  return make_node(id, name, parentId, { kind: "file", files: 0, ...overrides });
}

interface HeldCall {
  args: BrowseArgs;
  settle: () => void;
}

export class FakeTreeBackend {
  readonly nodes = new Map<number, NodeInfo>();
  readonly calls: BrowseArgs[] = [];
  readonly held: HeldCall[] = [];
  hold = false;
  // Orders children by the request's metric, largest first, as the store does; off, they keep the order added.
  bySize = false;
  // Answers this text as the failure of a matching request.
  fail: ((args: BrowseArgs) => string | undefined) | undefined;
  inFlight = 0;
  maxInFlight = 0;

  add(...nodes: NodeInfo[]): this {
    for (const node of nodes) this.nodes.set(node.id, node);
    return this;
  }

  remove(id: number): void {
    this.nodes.delete(id);
  }

  children_of(id: number): NodeInfo[] {
    return [...this.nodes.values()].filter((node) => node.parentId === id);
  }

  browse = (args: BrowseArgs): Promise<BrowseResult> => {
    this.calls.push(args);
    this.inFlight += 1;
    this.maxInFlight = Math.max(this.maxInFlight, this.inFlight);
    return new Promise<BrowseResult>((resolve, reject) => {
      const settle = () => {
        this.inFlight -= 1;
        try {
          resolve(this.answer(args));
        } catch (failure) {
          reject(failure);
        }
      };
      if (this.hold) this.held.push({ args, settle });
      else settle();
    });
  };

  // Lets the held answers for one folder (or the oldest one) arrive.
  release(nodeId?: number): void {
    const index = nodeId === undefined ? 0 : this.held.findIndex((call) => call.args.nodeId === nodeId);
    if (index < 0) throw new Error(`no held request for ${nodeId}`);
    const [call] = this.held.splice(index, 1);
    call.settle();
  }

  private answer(args: BrowseArgs): BrowseResult {
    const failure = this.fail?.(args);
    if (failure !== undefined) throw failure;
    const node = this.nodes.get(args.nodeId);
    if (node === undefined) throw "This folder is not available yet.";
    const children = this.children_of(args.nodeId);
    if (this.bySize) children.sort((a, b) => size_of(b, args) - size_of(a, args));
    return {
      node,
      ancestors: [],
      children: children.slice(args.offset, args.offset + args.limit),
      totalChildren: children.length,
    };
  }
}

function size_of(node: NodeInfo, args: BrowseArgs): number {
  return Number(args.metric === "logical" ? node.logicalBytes : (node.allocatedBytes ?? 0));
}

// Lets every queued microtask and promise callback run.
export function settle(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}
