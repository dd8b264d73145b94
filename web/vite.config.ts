import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

// The page picks its platform wording at build time; Linux unless the build is for Windows.
const targetPlatform = process.env.KESTOVA_PLATFORM === "windows" ? "windows" : "linux";

export default defineConfig({
  plugins: [react()],
  define: {
    __KESTOVA_PLATFORM__: JSON.stringify(targetPlatform),
  },
  server: {
    host: "127.0.0.1",
    port: 1420,
    strictPort: true,
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The shell embeds exactly one script and one style sheet: no split chunks, no inlined data files.
    assetsInlineLimit: 0,
    modulePreload: false,
    rolldownOptions: {
      output: { codeSplitting: false },
    },
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    restoreMocks: true,
    // The test document lays out nothing, so a tree test that loads a few hundred rows draws them all: with every
    // core busy such a test takes up to about half this bound, and many others pass vitest's 5 s default. The
    // time-outs allow for a machine busy with other work rather than for a quiet run.
    testTimeout: 30_000,
    hookTimeout: 30_000,
  },
});
