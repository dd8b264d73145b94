import { describe_error } from "../shared/describe_error";
import type { BrowseResult, NodeInfo } from "../shared/records";
import { PAGE_LIMIT } from "./tree_types";

export type PageRequest = { offset: number; limit: number };

export type PagesOutcome =
  | { kind: "stale" }
  | { kind: "failed"; error: string }
  | { kind: "loaded"; first: BrowseResult | undefined; children: NodeInfo[] };

// Reads a folder's children from offset 0 up to `target`, 200 at a time. `stale` is asked before each request and
// after each answer: once it holds, the load is abandoned and nothing it read is kept. The loop ends at the target,
// on an answer shorter than asked for, or once the children collected reach the answer's `totalChildren`; each
// round either ends it or brings a full page, so it runs at most target / 200 rounds.
export async function load_pages(
  target: number,
  browse: (page: PageRequest) => Promise<BrowseResult>,
  stale: () => boolean,
): Promise<PagesOutcome> {
  let first: BrowseResult | undefined;
  const children: NodeInfo[] = [];
  let offset = 0;
  while (offset < target) {
    if (stale()) return { kind: "stale" };
    const limit = Math.min(PAGE_LIMIT, target - offset);
    let answer: BrowseResult;
    try {
      answer = await browse({ offset, limit });
    } catch (error) {
      return stale() ? { kind: "stale" } : { kind: "failed", error: describe_error(error) };
    }
    if (stale()) return { kind: "stale" };
    first ??= answer;
    children.push(...answer.children);
    offset += answer.children.length;
    if (answer.children.length < limit || children.length >= answer.totalChildren) break;
  }
  return stale() ? { kind: "stale" } : { kind: "loaded", first, children };
}
