import { useRef, useState } from "react";
import { invoke_command } from "../client/invoke_command";
import { describe_error } from "../shared/describe_error";
import type { BrowseResult, NodeInfo } from "../shared/records";

// The ancestors of one open folder that the person has asked to see between the root and the nearest ones that
// the answer names, root first. Each ask reads one more stretch: the nearest hidden ancestor, and the ancestors
// the backend names for it.
export function use_hidden_ancestors(scanId: string | undefined) {
  const [ancestors, setAncestors] = useState<NodeInfo[]>([]);
  const [error, setError] = useState<string | null>(null);
  // A second press before the answer would read the same stretch again.
  const reading = useRef(false);
  // Reads the stretch above `top`, the highest ancestor shown; answers it, root first (empty after a failure).
  const reveal = async (top: NodeInfo): Promise<NodeInfo[]> => {
    if (scanId === undefined || top.parentId === null || reading.current) return [];
    reading.current = true;
    try {
      const answer = await invoke_command<BrowseResult>("browse", {
        scanId,
        nodeId: top.parentId,
        search: "",
        offset: 0,
        limit: 1,
        metric: "logical",
      });
      const stretch = [...answer.ancestors.filter((node) => node.parentId !== null), answer.node];
      setAncestors((held) => [...stretch, ...held]);
      setError(null);
      return stretch;
    } catch (failure) {
      setError(describe_error(failure));
      return [];
    } finally {
      reading.current = false;
    }
  };
  return { ancestors, error, reveal };
}
