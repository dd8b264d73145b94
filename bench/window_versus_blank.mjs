// The program's window against a blank WebKitGTK window of the same size, as a person gets them (started
// plainly, no automation), in one run, alternating, ROUNDS times:
// - first paint: from the process's start to its page drawn, read from the screen's pixels (the blank page's
//   colour; the program's "New scan" button on its home page, at the end of its entry fade);
// - weight: PSS per process (UI, web, network) of the blank window, of the program on its home page and with
//   the explorer open on the stored scan (its first recent scan, opened by a click as a person would).
//
//   bash web/e2e/run_suite.sh bench/window_versus_blank.mjs PROGRAM BENCH_DIR DATA_FOLDER [ROUNDS]
//
// BENCH_DIR holds blank_window and first_paint_watch (build/bench); DATA_FOLDER a scans.db whose newest scan is
// opened (copied, never written). Prints one JSON line per round and then the medians with their ratios.
import { execFileSync, spawn } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { children_of, end_processes, make_profile, profile_env, remove_profile } from '../web/e2e/harness.mjs';
import { median } from './median.mjs';
import { pss_by_process } from './process_memory.mjs';

const [binary, bench_dir, data_folder, rounds_text = '3'] = process.argv.slice(2);
if (!binary || !bench_dir || !data_folder) {
  console.error('usage: node bench/window_versus_blank.mjs PROGRAM BENCH_DIR DATA_FOLDER [ROUNDS]');
  process.exit(2);
}
const ROUNDS = Number(rounds_text);
const SETTLE_MS = 5000;
const PAINT_LIMIT_MS = 30000;

// Both windows are 1280 x 850, centred on the 1920 x 1080 screen of run_suite.sh, at (320, 115).
const BLANK_PAGE = { x: 960, y: 540, colour: '01529a' };
// The sidebar's "New scan" button and its first recent scan, as the program's home page draws them (dark theme).
const NEW_SCAN_BUTTON = { x: 320 + 150, y: 115 + 100, colour: '0869be' };
const FIRST_RECENT_SCAN = { x: 320 + 75, y: 115 + 270 };

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const role_of = (name) => (name.startsWith('WebKitWebProces') ? 'web'
  : name.startsWith('WebKitNetworkPr') ? 'network' : 'ui');

// Starts the program with the pixel watcher already polling; answers the process and its first paint in ms.
async function start_watched(command, args, env, pixel) {
  const watcher = spawn(join(bench_dir, 'first_paint_watch'),
    [String(pixel.x), String(pixel.y), pixel.colour, String(PAINT_LIMIT_MS)], { stdio: ['ignore', 'pipe', 'inherit'] });
  let printed = '';
  watcher.stdout.on('data', (chunk) => (printed += chunk));
  const watched = new Promise((resolve) => watcher.on('exit', (code) => resolve(code)));
  await sleep(300);  // the watcher's own start-up stays out of the figure
  const started_at = Date.now();
  const child = spawn(command, args, { env, stdio: 'ignore' });
  const code = await watched;
  const paint_ms = code === 0 ? Number(printed.trim()) - started_at : null;
  return { child, paint_ms };
}

const processes_of = (child) => [child.pid, ...children_of(child.pid)];

async function blank_round() {
  const profile = make_profile('kestova-blank-window-');
  const { child, paint_ms } = await start_watched(join(bench_dir, 'blank_window'), [], profile_env(profile), BLANK_PAGE);
  await sleep(SETTLE_MS);
  const pss = pss_by_process(processes_of(child), role_of);
  await end_processes(processes_of(child));
  remove_profile(profile);
  return { paint_ms, pss };
}

async function program_round() {
  const profile = make_profile('kestova-window-versus-blank-');
  mkdirSync(profile.data, { recursive: true });
  for (const name of ['scans.db', 'scans.db-wal', 'scans.db-shm']) {
    if (existsSync(join(data_folder, name))) copyFileSync(join(data_folder, name), join(profile.data, name));
  }
  const { child, paint_ms } = await start_watched(binary, [], profile_env(profile), NEW_SCAN_BUTTON);
  await sleep(SETTLE_MS);
  const home = pss_by_process(processes_of(child), role_of);
  execFileSync('xdotool', ['mousemove', String(FIRST_RECENT_SCAN.x), String(FIRST_RECENT_SCAN.y), 'click', '1']);
  await sleep(2 * SETTLE_MS);
  const explorer = pss_by_process(processes_of(child), role_of);
  await end_processes(processes_of(child));
  remove_profile(profile);
  return { paint_ms, home, explorer };
}

const ratio = (a, b) => (a === null || b === null ? null : Math.round((a / b) * 100) / 100);

const blanks = [];
const programs = [];
for (let round = 0; round < ROUNDS; round++) {
  blanks.push(await blank_round());
  programs.push(await program_round());
  console.log(JSON.stringify({ round, blank: blanks.at(-1), program: programs.at(-1) }));
}
const summary = {
  load: execFileSync('cat', ['/proc/loadavg'], { encoding: 'utf8' }).trim(),
  blank_paint_ms: median(blanks.map((b) => b.paint_ms)),
  program_paint_ms: median(programs.map((p) => p.paint_ms)),
  blank_mib: median(blanks.map((b) => b.pss.total)),
  home_mib: median(programs.map((p) => p.home.total)),
  explorer_mib: median(programs.map((p) => p.explorer.total)),
  explorer_web_mib: median(programs.map((p) => p.explorer.web)),
  blank_web_mib: median(blanks.map((b) => b.pss.web)),
};
summary.paint_behind_blank_ms = summary.program_paint_ms === null || summary.blank_paint_ms === null ? null
  : summary.program_paint_ms - summary.blank_paint_ms;
summary.home_ratio = ratio(summary.home_mib, summary.blank_mib);
summary.explorer_ratio = ratio(summary.explorer_mib, summary.blank_mib);
console.log(JSON.stringify(summary));
process.exit(0);
