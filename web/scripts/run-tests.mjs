// Runs the Vitest suites and prints the one summary line that CI reads: "N passed, N failed".
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const reportDir = mkdtempSync(join(tmpdir(), "kestova-vitest-"));
const reportFile = join(reportDir, "report.json");

function read_counts() {
  try {
    const report = JSON.parse(readFileSync(reportFile, "utf8"));
    return { passed: report.numPassedTests ?? 0, failed: report.numFailedTests ?? 0 };
  } catch {
    return undefined;
  }
}

try {
  // The formatting tests expect US English; the machine's locale must not decide them.
  const run = spawnSync(
    process.execPath,
    ["node_modules/vitest/vitest.mjs", "run", "--reporter=default", "--reporter=json", `--outputFile=${reportFile}`],
    { stdio: "inherit", env: { ...process.env, LANG: "en_US.UTF-8", LC_ALL: "en_US.UTF-8", TZ: "UTC" } },
  );
  const counts = read_counts();
  if (counts === undefined) {
    console.log("0 passed, 1 failed");
    process.exitCode = 1;
  } else {
    console.log(`${counts.passed} passed, ${counts.failed} failed`);
    process.exitCode = run.status === 0 && counts.failed === 0 ? 0 : 1;
  }
} finally {
  rmSync(reportDir, { recursive: true, force: true });
}
