import { APP_VERSION } from "./app_version";

// The few texts that name the platform. The build picks one set (vite.config.ts, KESTOVA_PLATFORM).
export interface PlatformTexts {
  aboutPlatformLine: string;
  shareCardFooter: string;
  sharePlaceholder: string;
  shareHelp: string;
  browserPreviewNotice: string;
}

const WINDOWS_TEXTS: PlatformTexts = {
  aboutPlatformLine: `Kestova ${APP_VERSION} · Windows desktop`,
  shareCardFooter: "UNC paths & mapped drives",
  sharePlaceholder: "\\\\server\\share\\folder",
  shareHelp: "Uses your existing Windows permissions and connected shares.",
  browserPreviewNotice:
    "Folder access is available in the installed Windows app. This browser view is a preview of the interface.",
};

const LINUX_TEXTS: PlatformTexts = {
  aboutPlatformLine: `Kestova ${APP_VERSION} · Linux desktop`,
  shareCardFooter: "Mounted network shares",
  sharePlaceholder: "/mnt/share/folder",
  shareHelp: "Uses your existing permissions and mounted shares.",
  browserPreviewNotice:
    "Folder access is available in the installed desktop app. This browser view is a preview of the interface.",
};

export function platform_texts_for(platform: "linux" | "windows"): PlatformTexts {
  return platform === "windows" ? WINDOWS_TEXTS : LINUX_TEXTS;
}

export const PLATFORM_TEXTS: PlatformTexts = platform_texts_for(__KESTOVA_PLATFORM__);
