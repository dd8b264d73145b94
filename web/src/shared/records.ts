// The records the backend answers, as JSON. Byte counts are decimal texts; an absent value is null.

export type SourceKind = "local" | "share" | "ssh";
export type RemotePlatform = "linux" | "windows";
export type ScanStatus = "scanning" | "completed" | "cancelled" | "failed";
export type NodeKind = "directory" | "file" | "link" | "special";

export interface ScanRequest {
  kind: SourceKind;
  root: string;
  host?: string | null;
  port?: number | null;
  username?: string | null;
  keyPath?: string | null;
  platform?: RemotePlatform | null;
}

export interface ScanInfo {
  id: string;
  source: ScanRequest;
  status: ScanStatus;
  startedAt: string;
  finishedAt: string | null;
  rootName: string;
  entries: number;
  files: number;
  directories: number;
  logicalBytes: string;
  allocatedBytes: string | null;
  issueCount: number;
  currentPath: string;
  error: string | null;
}

export interface NodeInfo {
  id: number;
  parentId: number | null;
  name: string;
  path: string;
  // Kept open: any kind other than "directory" is shown and handled as a file.
  kind: NodeKind | string;
  logicalBytes: string;
  allocatedBytes: string | null;
  files: number;
  directories: number;
  modified: string | null;
  complete: boolean;
  shared: boolean;
}

export interface IssueInfo {
  path: string;
  // An open set: the remote helpers add kinds of their own.
  kind: string;
  message: string;
}

export interface BrowseResult {
  node: NodeInfo;
  ancestors: NodeInfo[];
  children: NodeInfo[];
  totalChildren: number;
}

export interface HostProbe {
  host: string;
  port: number;
  fingerprint: string;
  keyLine: string;
  trusted: boolean;
}
