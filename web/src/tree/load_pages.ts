import { describe_error } from "../shared/describe_error";
import type { BrowseResult } from "../shared/records";
import type { ReadPiece, ReadRange } from "./read_ranges";
import { PAGE_LIMIT } from "./tree_types";

export type PageRequest = { offset: number; limit: number };

export type PagesOutcome =
  | { kind: "stale" }
  | { kind: "failed"; error: string }
  | { kind: "loaded"; first: BrowseResult | undefined; pieces: ReadPiece[] };

// Reads the runs of a folder's children, in order, 200 at a time. `stale` is asked before each request and after
// each answer: once it holds, the load is abandoned and nothing it read is kept. A run ends at its limit, on an
// answer shorter than asked for, or once its places reach the answer's `totalChildren`; the last two end the
// folder, and the runs after it are not read. Each round either ends a run or brings a full page, so a run of
// n places takes at most n / 200 rounds.
export async function load_pages(
  ranges: readonly ReadRange[],
  browse: (page: PageRequest) => Promise<BrowseResult>,
  stale: () => boolean,
): Promise<PagesOutcome> {
  let first: BrowseResult | undefined;
  const pieces: ReadPiece[] = [];
  for (const range of ranges) {
    const piece: ReadPiece = { offset: range.offset, children: [], ended: false };
    pieces.push(piece);
    let read = 0;
    while (read < range.limit) {
      if (stale()) return { kind: "stale" };
      const limit = Math.min(PAGE_LIMIT, range.limit - read);
      let answer: BrowseResult;
      try {
        answer = await browse({ offset: range.offset + read, limit });
      } catch (error) {
        return stale() ? { kind: "stale" } : { kind: "failed", error: describe_error(error) };
      }
      if (stale()) return { kind: "stale" };
      first ??= answer;
      piece.children.push(...answer.children);
      read += answer.children.length;
      if (answer.children.length < limit || range.offset + read >= answer.totalChildren) {
        piece.ended = true;
        break;
      }
    }
    if (piece.ended) break;
  }
  return stale() ? { kind: "stale" } : { kind: "loaded", first, pieces };
}
