// What the window costs a person who watches a scan, for one or more builds of the program, in turns:
// - the window's CPU (UI, web and network processes together, in % of one core) over 10 s while it shows a running
//   scan whose walk is held, so nothing on the page changes but its motion and the poll's unchanged answers; then
//   over 10 s once that scan has finished and its explorer is idle. The X server's share is printed beside it;
// - on two cores (cores 0 and 1): the console's scan of the tree alone, the same scan beside the window showing a
//   held scan (the window's processes on the same two cores), and the same tree scanned from the window's own
//   New scan dialog, each as the store times it (startedAt to finishedAt). The scan from the window comes between
//   two of the console's, and is set against their mean: the machine's own pace drifts by tens of per cent over
//   minutes. Its pace moves between scans seconds apart too, as the two console scans of a round show, so one
//   round's ratio says little, and the median over the rounds is the figure to read. The CPU time that the window's page takes from the click on
//   "Start scanning" until it shows the scan complete (its web and network processes; the UI process runs the scan
//   itself) is printed beside it.
//
//   bash web/e2e/run_suite.sh bench/window_watching_scan.mjs ROUNDS FOLDERS PROGRAM [PROGRAM...]
//
// The tree is FOLDERS folders of 100 files in 40 groups (2,000 folders: 202,041 entries); it is walked once first,
// so every scan finds it cached. Each PROGRAM's console is its build's tools/kestova-cmd, and its held-scan library
// its build's e2e/ (as hold_scan finds it). Every round runs every program's steps once, so the load of a shared
// machine falls on all alike. Prints one JSON line per step and then the medians per program, with the load.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { call, hold_scan, make_profile, make_scratch, remove_profile, start_program, wait_until } from '../web/e2e/harness.mjs';
import { median } from './median.mjs';
import { TICKS_PER_SECOND, cpu_over_time as cpu_over, role_of, sleep, start_from_dialog as dialog_scan, ticks_of }
  from './window_cpu.mjs';

const [rounds_text, folders_text, ...binaries] = process.argv.slice(2);
if (!rounds_text || !folders_text || binaries.length === 0) {
  console.error('usage: node bench/window_watching_scan.mjs ROUNDS FOLDERS PROGRAM [PROGRAM...]');
  process.exit(2);
}
const ROUNDS = Number(rounds_text);
const FOLDERS = Number(folders_text);
const FILES_PER_FOLDER = 100;
const GROUPS = 40;
const MEASURE_MS = 10000;
// The page settles (its entry fade, the first poll answers) before a reading starts.
const SETTLE_MS = 3000;
// The walk is held at this listing: the root, a group and a few dozen of its folders are listed by then.
const HELD_LISTING = 40;
const SCAN_LIMIT_MS = 15 * 60 * 1000;
const TWO_CORES = '0,1';
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

function make_tree(root) {
  for (let d = 0; d < FOLDERS; d++) {
    const folder = join(root, `g${d % GROUPS}`, `d${d}`);
    mkdirSync(folder, { recursive: true });
    for (let f = 0; f < FILES_PER_FOLDER; f++) writeFileSync(join(folder, `file-${f}.dat`), 'x'.repeat(f % 50));
  }
}

// Every thread of every process of the program runs on the two cores from now on; threads started later inherit it.
function pin_to_two_cores(program) {
  for (const pid of program.pids()) execFileSync('taskset', ['-a', '-p', '-c', TWO_CORES, String(pid)], { stdio: 'ignore' });
}

// Seconds from a record's start to its end, as the store wrote them.
function store_seconds(record) {
  const millis = (text) => Date.parse(text.replace(/(\.\d{3})\d+/, '$1'));
  return Math.round((millis(record.finishedAt) - millis(record.startedAt)) / 10) / 100;
}

// The console's scan of the tree on the two cores, into a data folder of its own.
function console_scan(binary) {
  const data = make_scratch('kestova-watch-console-');
  const request = JSON.stringify({ request: { kind: 'local', root: tree } });
  const output = execFileSync('taskset', ['-c', TWO_CORES, join(dirname(binary), 'tools', 'kestova-cmd'), '--wait',
    'start_scan', request], { env: { ...process.env, KESTOVA_DATA_DIR: data }, encoding: 'utf8', maxBuffer: 1 << 26 });
  const final = JSON.parse(output.trim().split('\n').at(-1));
  if (!final.ok || final.value.status !== 'completed') throw new Error(`the console's scan: ${output}`);
  execFileSync('rm', ['-rf', data]);
  return store_seconds(final.value);
}

const cpu_over_time = (program) => cpu_over(program, MEASURE_MS);
const start_from_dialog = (driver, on_start) => dialog_scan(driver, tree, on_start);

const heading = (driver) => driver.executeScript('return document.querySelector(".explorer-heading")?.textContent ?? ""');

async function with_window(binary, env, body) {
  const profile = make_profile('kestova-watch-window-');
  const program = await start_program({ binary, profile, env });
  try {
    return await body(program);
  } finally {
    await program.stop();
    remove_profile(profile);
  }
}

// The window's CPU with a held scan shown, then with that scan finished.
function window_cpu(binary) {
  const hold = hold_scan({ binary, root: tree, at: [HELD_LISTING] });
  return with_window(binary, hold.env, async (program) => {
    await start_from_dialog(program.driver);
    await wait_until(() => hold.reached(HELD_LISTING), 'the scan is held');
    await wait_until(async () => (await heading(program.driver)).includes('Scan in progress'), 'the running scan shown');
    await sleep(SETTLE_MS);
    const held = await cpu_over_time(program);
    await hold.release(HELD_LISTING);
    await wait_until(async () => (await heading(program.driver)).includes('Scan complete'), 'the scan completes',
      SCAN_LIMIT_MS);
    await sleep(SETTLE_MS);
    const finished = await cpu_over_time(program);
    return { held, finished };
  });
}

// The console's scan on the two cores beside the window, which shows a held scan on the same two cores.
function console_beside_window(binary) {
  const hold = hold_scan({ binary, root: tree, at: [HELD_LISTING] });
  return with_window(binary, hold.env, async (program) => {
    pin_to_two_cores(program);
    await start_from_dialog(program.driver);
    await wait_until(() => hold.reached(HELD_LISTING), 'the scan is held');
    await sleep(SETTLE_MS);
    return console_scan(binary);
  });
}

// The tree scanned from the window, its processes on the two cores. The page is read every 2 s only, so the
// reading costs the scan little; the time is the store's.
function scan_from_window(binary) {
  return with_window(binary, {}, async (program) => {
    pin_to_two_cores(program);
    await sleep(SETTLE_MS);
    const page_pids = program.pids().filter((pid) => role_of(pid) === 'web' || role_of(pid) === 'network');
    const page_ticks = () => page_pids.reduce((sum, pid) => sum + ticks_of(pid), 0);
    let ticks_before = 0;
    await start_from_dialog(program.driver, () => { ticks_before = page_ticks(); });
    const deadline = Date.now() + SCAN_LIMIT_MS;
    while (!(await heading(program.driver)).includes('Scan complete')) {
      if (Date.now() > deadline) throw new Error('the scan from the window did not complete');
      await sleep(2000);
    }
    const page_cpu_s = Math.round(((page_ticks() - ticks_before) / TICKS_PER_SECOND) * 100) / 100;
    const scans = await call(program.driver, 'list_scans', {});
    return { from_window_s: store_seconds(scans.value[0]), page_cpu_s };
  });
}

const ratio = (a, b) => Math.round((a / b) * 100) / 100;

const tree = join(make_scratch('kestova-watch-tree-'), 'tree');
make_tree(tree);
console_scan(binaries[0]);  // warms the cache
const results = binaries.map(() => []);
for (let round = 0; round < ROUNDS; round++) {
  for (const [index, binary] of binaries.entries()) {
    const cpu = await window_cpu(binary);
    const console_beside_window_s = await console_beside_window(binary);
    const console_alone_s = console_scan(binary);
    const { from_window_s, page_cpu_s } = await scan_from_window(binary);
    const console_after_s = console_scan(binary);
    const from_window_ratio = ratio(from_window_s, (console_alone_s + console_after_s) / 2);
    const line = { round, binary, ...cpu, console_alone_s, console_beside_window_s, from_window_s, console_after_s,
      from_window_ratio, page_cpu_s, load: load() };
    results[index].push(line);
    console.log(JSON.stringify(line));
  }
}
for (const [index, binary] of binaries.entries()) {
  const lines = results[index];
  const of = (read) => median(lines.map(read));
  const alone = median(lines.flatMap((l) => [l.console_alone_s, l.console_after_s]));
  console.log(JSON.stringify({
    binary,
    held_window_cpu: of((l) => l.held.window),
    held_web: of((l) => l.held.web),
    held_ui: of((l) => l.held.ui),
    held_x_server: of((l) => l.held.x_server),
    finished_window_cpu: of((l) => l.finished.window),
    console_alone_s: alone,
    console_beside_window_s: of((l) => l.console_beside_window_s),
    beside_ratio: ratio(of((l) => l.console_beside_window_s), alone),
    from_window_s: of((l) => l.from_window_s),
    from_window_ratio: of((l) => l.from_window_ratio),
    from_window_page_cpu_s: of((l) => l.page_cpu_s),
    load: load(),
  }));
}
process.exit(0);
