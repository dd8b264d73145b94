import HardDrive from "lucide-react/icons/hard-drive";
import Network from "lucide-react/icons/network";
import Terminal from "lucide-react/icons/terminal";
import type { LucideIcon } from "lucide-react";
import type { SourceKind } from "./records";

export const SOURCE_LABELS: Record<SourceKind, string> = {
  local: "This device",
  share: "Network share",
  ssh: "SSH connection",
};

export const SOURCE_ICONS: Record<SourceKind, LucideIcon> = {
  local: HardDrive,
  share: Network,
  ssh: Terminal,
};
