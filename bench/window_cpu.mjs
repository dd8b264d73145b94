// What the window's benchmarks read of its processes: CPU time per process and role, the X server of the display,
// and a scan started from the New scan dialog as a person starts it.
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { wait_until } from '../web/e2e/harness.mjs';
import { page_of } from '../web/e2e/scans/page.mjs';

export const TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// CPU time so far of a process (all its threads, the ended ones included), in clock ticks.
export function ticks_of(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return 0;  // ended meanwhile
  }
}

export const role_of = (pid) => {
  try {
    const name = readFileSync(`/proc/${pid}/comm`, 'utf8');
    return name.startsWith('WebKitWebProces') ? 'web' : name.startsWith('WebKitNetworkPr') ? 'network' : 'ui';
  } catch {
    return 'gone';
  }
};

// The X server of this display (run_suite.sh starts one per run).
function x_server() {
  const display = process.env.DISPLAY ?? '';
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const args = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0');
      if (args[0].endsWith('Xvfb') && args.includes(display)) return Number(entry);
    } catch {
      // ended meanwhile
    }
  }
  return undefined;
}

// % of one core over `measure_ms`, per role of the program's processes, their total, and the X server's.
export async function cpu_over_time(program, measure_ms) {
  const pids = program.pids();
  const xvfb = x_server();
  const before = pids.map(ticks_of);
  const x_before = xvfb === undefined ? 0 : ticks_of(xvfb);
  const started = Date.now();
  await sleep(measure_ms);
  const seconds = (Date.now() - started) / 1000;
  const percent = (ticks) => Math.round((ticks / TICKS_PER_SECOND / seconds) * 1000) / 10;
  const found = {};
  pids.forEach((pid, i) => {
    const role = role_of(pid);
    found[role] = Math.round(((found[role] ?? 0) + percent(ticks_of(pid) - before[i])) * 10) / 10;
  });
  found.window = Math.round(Object.values(found).reduce((sum, value) => sum + value, 0) * 10) / 10;
  found.x_server = xvfb === undefined ? null : percent(ticks_of(xvfb) - x_before);
  return found;
}

// Starts a scan of `root` from the New scan dialog, as a person does; the page then shows its explorer.
// `on_start` is called just before "Start scanning" is clicked.
export async function start_from_dialog(driver, root, on_start = () => {}) {
  const page = page_of(driver);
  await (await page.find("//button[.//*[normalize-space(text())='New scan']]")).click();
  await page.type_into('Starting folder', root);
  on_start();
  await (await page.button('Start scanning')).click();
  await wait_until(() => driver.executeScript('return document.querySelector(".explorer") !== null'), 'the explorer');
}
