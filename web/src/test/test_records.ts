import type { BrowseResult, NodeInfo, ScanInfo } from "../shared/records";

// Small complete records for the page's tests; each field can be overridden.
export function make_scan(overrides: Partial<ScanInfo> = {}): ScanInfo {
  return {
    id: "scan-1",
    source: {
      kind: "local",
      root: "/home/ada/Photos",
      host: null,
      port: null,
      username: null,
      keyPath: null,
      platform: null,
    },
    status: "completed",
    startedAt: "2024-03-05T10:00:00+00:00",
    finishedAt: "2024-03-05T10:01:00+00:00",
    rootName: "Photos",
    entries: 12,
    files: 9,
    directories: 2,
    logicalBytes: "4096",
    allocatedBytes: "8192",
    issueCount: 0,
    currentPath: "",
    error: null,
    ...overrides,
  };
}

export function make_node(overrides: Partial<NodeInfo> = {}): NodeInfo {
  return {
    id: 1,
    parentId: 0,
    name: "a.txt",
    path: "a.txt",
    kind: "file",
    logicalBytes: "100",
    allocatedBytes: "4096",
    files: 1,
    directories: 0,
    modified: null,
    complete: true,
    shared: false,
    ...overrides,
  };
}

export function make_browse(children: NodeInfo[], overrides: Partial<BrowseResult> = {}): BrowseResult {
  const total = children.reduce((sum, child) => sum + Number(child.logicalBytes), 0);
  return {
    node: make_node({ id: 0, parentId: null, name: "Photos", path: ".", kind: "directory", logicalBytes: `${total}` }),
    ancestors: [],
    children,
    totalChildren: children.length,
    ...overrides,
  };
}
