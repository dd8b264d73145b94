// What a folder tree of thousands of rows costs in the window, for one or more builds of the program, in turns.
// The tree view shows a scan with 5,056 rows open (53 folders of 100 files, 50 of them expanded), and reads:
// - the window's CPU (UI, web and network processes together, in % of one core) over 10 s while the scan's walk
//   is held (nothing on the page changes but its motion and the refreshes' unchanged answers), over 5 s while the
//   walk moves on through a second, larger part of the tree, and over 10 s once the scan has completed;
// - the page's main thread: the longest a 50 ms timer came late during each of those readings;
// - a click on a file row: from the click to the end of the frame that shows it, the median of 5, held and done;
// - a folder opened (one of the three left closed): from the click until its first child is drawn, while the walk
//   is held, while it moves, and once the scan has completed.
//
//   bash web/e2e/run_suite.sh bench/window_tree_rows.mjs ROUNDS PROGRAM [PROGRAM...]
//
// The walk is held when it opens the 4th listing of the second part, so the first part is stored to its end.
// Prints one JSON line per round and program, then the medians per program, with the load.
import { mkdirSync, opendirSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { make_scratch, wait_until } from '../web/e2e/harness.mjs';
import { reveal_in_tree } from '../web/e2e/tree_scroll.mjs';
import { median } from './median.mjs';
import { load_average as load, print_medians, rounds_in_turns, with_held_program } from './rounds_in_turns.mjs';
import { cpu_over_time, sleep, start_from_dialog } from './window_cpu.mjs';

const [rounds_text, ...binaries] = process.argv.slice(2);
if (!rounds_text || binaries.length === 0) {
  console.error('usage: node bench/window_tree_rows.mjs ROUNDS PROGRAM [PROGRAM...]');
  process.exit(2);
}
const ROUNDS = Number(rounds_text);
const ROW_FOLDERS = 53;
const CLOSED_FOLDERS = 3;
const FILES_PER_FOLDER = 100;
// The second part, walked once the hold lets go: long enough to keep the walk moving through a reading.
const LATER_FOLDERS = 5000;
const HELD_MS = 10000;
const MOVING_MS = 5000;
const DONE_MS = 10000;
const SETTLE_MS = 3000;
const CLICKS = 5;
const SCAN_LIMIT_MS = 10 * 60 * 1000;

const pad = (n) => String(n).padStart(2, '0');
const folder_name = (n) => `r${pad(n)}`;

// The names of a folder's entries in the order the walk meets them (the file system's own order).
function listing_order(folder) {
  const dir = opendirSync(folder);
  const names = [];
  for (let entry = dir.readSync(); entry !== null; entry = dir.readSync()) names.push(entry.name);
  dir.closeSync();
  return names;
}

function make_part(folder, count, name) {
  for (let d = 0; d < count; d++) {
    const sub = join(folder, name(d));
    mkdirSync(sub, { recursive: true });
    for (let f = 0; f < FILES_PER_FOLDER; f++) writeFileSync(join(sub, `f${d}-${f}`), 'x');
  }
}

// root/rows: the rows shown; root/later: what the walk reads after the hold. The walk takes them in the file
// system's order, so the two are renamed until rows comes first.
function make_tree(root) {
  make_part(join(root, 'rows'), ROW_FOLDERS, folder_name);
  make_part(join(root, 'later'), LATER_FOLDERS, (d) => `l${d}`);
  for (let attempt = 0; listing_order(root)[0] !== 'rows'; attempt++) {
    if (attempt > 20) throw new Error('the rows part never came first');
    renameSync(join(root, 'later'), join(root, `later${attempt}`));
    renameSync(join(root, `later${attempt}`), join(root, 'later'));
  }
}

// Listings: the root's, rows', each of its folders', later's, then later's folders; held at the 4th of those.
const HELD_LISTING = 1 + 1 + ROW_FOLDERS + 1 + 4;

// The longest a 50 ms timer came late, from now until `late_read()` is called.
const LATE_START = `window.__late = 0; clearInterval(window.__late_timer);
  let last = performance.now();
  window.__late_timer = setInterval(() => { const now = performance.now();
    window.__late = Math.max(window.__late, now - last - 50); last = now; }, 50);`;
const LATE_READ = 'clearInterval(window.__late_timer); return Math.round(window.__late);';

const ITEM = `const item = (label) => [...document.querySelectorAll('[role=tree] [role=treeitem]')]
  .find((element) => element.getAttribute('aria-label') === label);`;

// From a click on the row to the end of the frame that shows it, in ms.
const CLICK_DRAWN = `${ITEM}
  const [label, done] = arguments;
  const row = item(label);
  if (row === undefined) return done(null);
  const started = performance.now();
  row.click();
  requestAnimationFrame(() => setTimeout(() => done(Math.round(performance.now() - started)), 0));`;

// From a click on a closed folder until its first child is drawn right below it, in ms (null: not within 60 s).
const OPEN_SHOWN = `${ITEM}
  const [label, done] = arguments;
  const row = item(label);
  if (row === undefined) return done(null);
  const level = Number(row.getAttribute('aria-level'));
  const started = performance.now();
  row.click();
  const look = () => {
    const next = item(label)?.nextElementSibling;
    if (next?.getAttribute('role') === 'treeitem' && Number(next.getAttribute('aria-level')) === level + 1) {
      return done(Math.round(performance.now() - started));
    }
    if (performance.now() - started > 60000) return done(null);
    requestAnimationFrame(look);
  };
  look();`;

const heading = (driver) => driver.executeScript('return document.querySelector(".explorer-heading")?.textContent ?? ""');
const items_in_document = (driver) => driver.executeScript(
  "return document.querySelectorAll('[role=tree] [role=treeitem]').length");

async function expand(driver, label) {
  await reveal_in_tree(driver, label);
  await driver.executeScript(`${ITEM} item(arguments[0]).click();`, label);
}

async function cpu_and_lateness(driver, program, ms) {
  await driver.executeScript(LATE_START);
  const cpu = await cpu_over_time(program, ms);
  return { ...cpu, late_ms: await driver.executeScript(LATE_READ) };
}

async function clicks_drawn(driver) {
  await driver.executeScript("document.querySelector('.tree-scroll').scrollTop = 0");
  await sleep(300);
  const times = [];
  for (let i = 0; i < CLICKS; i++) {
    times.push(await driver.executeAsyncScript(CLICK_DRAWN, `f0-${i}`));
    await sleep(200);
  }
  return median(times);
}

async function folder_opened(driver, index) {
  const label = folder_name(index);
  await reveal_in_tree(driver, label);
  await sleep(300);
  return driver.executeAsyncScript(OPEN_SHOWN, label);
}

function one_round(binary, root) {
  return with_held_program({ binary, root, at: [HELD_LISTING], prefix: 'kestova-tree-rows-' }, async (program, hold) => {
    const { driver } = program;
    await start_from_dialog(driver, root);
    await wait_until(() => hold.reached(HELD_LISTING), 'the scan is held');
    await wait_until(async () => (await heading(driver)).includes('Scan in progress'), 'the running scan shown');
    await driver.executeScript(`document.querySelector('[aria-label="Tree view"]').click()`);
    await expand(driver, 'rows');
    await reveal_in_tree(driver, folder_name(0));
    // Last first, so that the folders still to open stay where they were.
    const started = Date.now();
    for (let n = ROW_FOLDERS - CLOSED_FOLDERS - 1; n >= 0; n--) await expand(driver, folder_name(n));
    await reveal_in_tree(driver, `f0-0`);
    const expand_s = Math.round((Date.now() - started) / 100) / 10;
    await sleep(SETTLE_MS);
    const rows_in_document = await items_in_document(driver);
    const held = await cpu_and_lateness(driver, program, HELD_MS);
    const held_click_ms = await clicks_drawn(driver);
    const held_open_ms = await folder_opened(driver, ROW_FOLDERS - 3);

    await hold.release(HELD_LISTING);
    await sleep(500);
    const moving = await cpu_and_lateness(driver, program, MOVING_MS);
    const moving_still_scanning = (await heading(driver)).includes('Scan in progress');
    const moving_open_ms = await folder_opened(driver, ROW_FOLDERS - 2);
    const open_while_scanning = (await heading(driver)).includes('Scan in progress');

    await wait_until(async () => (await heading(driver)).includes('Scan complete'), 'the scan completes', SCAN_LIMIT_MS);
    await sleep(SETTLE_MS);
    const done = await cpu_and_lateness(driver, program, DONE_MS);
    const done_click_ms = await clicks_drawn(driver);
    const done_open_ms = await folder_opened(driver, ROW_FOLDERS - 1);
    return {
      binary, rows_in_document, expand_s, held, held_click_ms, held_open_ms, moving, moving_still_scanning,
      moving_open_ms, open_while_scanning, done, done_click_ms, done_open_ms, load: load(),
    };
  });
}

const root = join(make_scratch('kestova-tree-rows-'), 'tree');
make_tree(root);
const results = await rounds_in_turns(ROUNDS, binaries, (binary) => one_round(binary, root));
print_medians(binaries, results, {
  held_window_cpu: (l) => l.held.window,
  held_late_ms: (l) => l.held.late_ms,
  moving_window_cpu: (l) => l.moving.window,
  moving_late_ms: (l) => l.moving.late_ms,
  done_window_cpu: (l) => l.done.window,
  held_click_ms: (l) => l.held_click_ms,
  done_click_ms: (l) => l.done_click_ms,
  held_open_ms: (l) => l.held_open_ms,
  moving_open_ms: (l) => l.moving_open_ms,
  done_open_ms: (l) => l.done_open_ms,
});
process.exit(0);
