import type { NodeInfo } from "../shared/records";

// While a scan runs, a child can shift from one page to the next and come back twice: keep its first appearance.
export function dedupe_nodes(nodes: readonly NodeInfo[]): NodeInfo[] {
  const seen = new Set<number>();
  return nodes.filter((node) => {
    if (seen.has(node.id)) return false;
    seen.add(node.id);
    return true;
  });
}
