// Set by vite.config.ts at build time (and in tests): the platform the page is built for.
declare const __KESTOVA_PLATFORM__: "linux" | "windows";
