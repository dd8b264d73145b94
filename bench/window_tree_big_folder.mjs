// What one folder with thousands of its children loaded costs the window while a scan runs, for one or more builds
// of the program, in turns. The scan walks a folder of 30,000 files and is held at the folder inside it, so the
// folder stays "still scanning" and the tree keeps refreshing it. In the tree view the folder is opened and "Show
// more" pressed until 5,000 and then 10,000 of its children are loaded, the view at their end, where the person
// pressing it is. It reads:
// - the window's CPU (UI, web and network processes together, in % of one core) over 10 s with the folder closed
//   (what the running scan costs the window anyway: its motion, the explorer's poll), with the folder open on its
//   first 200, with 5,000 loaded and with 10,000 loaded;
// - "Show more": from the click on its button until the frame that shows the next 200, at 200, 5,000 and 10,000
//   loaded.
//
//   bash web/e2e/run_suite.sh bench/window_tree_big_folder.mjs ROUNDS PROGRAM [PROGRAM...]
//
// Prints one JSON line per round and program, then the medians per program, with the load.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { make_scratch, wait_for, wait_until } from '../web/e2e/harness.mjs';
import { load_average as load, print_medians, rounds_in_turns, with_held_program } from './rounds_in_turns.mjs';
import { cpu_over_time, sleep, start_from_dialog } from './window_cpu.mjs';

const [rounds_text, ...binaries] = process.argv.slice(2);
if (!rounds_text || binaries.length === 0) {
  console.error('usage: node bench/window_tree_big_folder.mjs ROUNDS PROGRAM [PROGRAM...]');
  process.exit(2);
}
const ROUNDS = Number(rounds_text);
const FILES = 30000;
const LOADED_STEPS = [5000, 10000];
const MEASURE_MS = 10000;
const SETTLE_MS = 3000;


// root/big: the files, and big/sub/s1/s2, whose listings are held one after the other (the root's listing is the
// 1st, big's the 2nd): each hold lets go by itself after 3 minutes, and a slow build needs more than one. The walk
// goes into sub where big's listing meets it: about two thirds of the files are stored by then.
const HELD_LISTINGS = [3, 4, 5];
function make_tree(root) {
  const big = join(root, 'big');
  mkdirSync(join(big, 'sub', 's1', 's2'), { recursive: true });
  for (let f = 0; f < FILES; f++) writeFileSync(join(big, `f${f}`), 'x'.repeat(1 + (f % 97)));
}

const LINE = `const line = [...document.querySelectorAll('[role=tree] [role=treeitem]')]
  .find((element) => element.getAttribute('aria-label') === 'Show more in big');
  const loaded_of = (element) => Number((element?.querySelector('.tree-count-badge')?.textContent ?? '')
    .split(' of ')[0].replace(/[^0-9]/g, ''));`;

// Scrolls the tree to its end, where the show-more line is, and answers how many are loaded; without the line,
// the text of the tree's last line, for a failure to show.
const TO_END = `const done = arguments[0];
  const scroll = document.querySelector('.tree-scroll');
  scroll.scrollTop = scroll.scrollHeight;
  requestAnimationFrame(() => requestAnimationFrame(() => { ${LINE}
    const last = [...document.querySelectorAll('[role=tree] > *')].at(-1)?.textContent ?? '';
    done(line === undefined ? last : loaded_of(line)); }));`;

// From a click on the show-more button until the frame that shows more loaded, in ms (null: not within 60 s).
const MORE_SHOWN = `const done = arguments[0];
  ${LINE}
  if (line === undefined) return done(null);
  const before = loaded_of(line);
  const started = performance.now();
  line.querySelector('.tree-more-button').click();
  const look = () => {
    ${LINE}
    if (line === undefined || loaded_of(line) > before) {
      return requestAnimationFrame(() => done(Math.round(performance.now() - started)));
    }
    if (performance.now() - started > 60000) return done(null);
    requestAnimationFrame(look);
  };
  look();`;

const heading = (driver) => driver.executeScript('return document.querySelector(".explorer-heading")?.textContent ?? ""');

// How many are loaded, once the show-more line is drawn at the end of the scrolled tree.
const loaded_at_end = (driver) =>
  wait_for(() => driver.executeAsyncScript(TO_END), (loaded) => typeof loaded === 'number', 'the show-more line of big');

async function show_more(driver) {
  await loaded_at_end(driver);
  const ms = await driver.executeAsyncScript(MORE_SHOWN);
  return { ms, loaded: await loaded_at_end(driver) };
}

function one_round(binary, root) {
  return with_held_program({ binary, root, at: HELD_LISTINGS, prefix: 'kestova-tree-big-' }, async (program, hold) => {
    const { driver } = program;
    await start_from_dialog(driver, root);
    await wait_until(() => hold.reached(HELD_LISTINGS[0]), 'the scan is held');
    await wait_until(async () => (await heading(driver)).includes('Scan in progress'), 'the running scan shown');
    await driver.executeScript(`document.querySelector('[aria-label="Tree view"]').click()`);
    await wait_until(() => driver.executeScript(`return [...document.querySelectorAll('[role=treeitem]')]
      .some((element) => element.getAttribute('aria-label')?.startsWith('big'))`), 'the big row');
    // What the running scan costs with the folder closed: its motion, the explorer's poll, the root's refresh.
    await sleep(SETTLE_MS);
    const closed = await cpu_over_time(program, MEASURE_MS);
    await driver.executeScript(`[...document.querySelectorAll('[role=treeitem]')]
      .find((element) => element.getAttribute('aria-label').startsWith('big')).click()`);
    // The folder open on its first page, which every build reads whole at each refresh.
    await loaded_at_end(driver);
    await sleep(SETTLE_MS);
    const line = { binary, cpu_closed: closed, cpu_at_200: await cpu_over_time(program, MEASURE_MS) };
    const first = await show_more(driver);
    line.more_at_200_ms = first.ms;
    let loaded = first.loaded;
    for (const step of LOADED_STEPS) {
      while (loaded < step) loaded = (await show_more(driver)).loaded;
      line[`loaded_at_${step}`] = loaded;
      await sleep(SETTLE_MS);
      const cpu = await cpu_over_time(program, MEASURE_MS);
      // A reading taken once the scan had ended (its holds all let go) says nothing of a running one.
      line[`cpu_at_${step}`] = (await heading(driver)).includes('Scan in progress') ? cpu : null;
      const more = await show_more(driver);
      line[`more_at_${step}_ms`] = more.ms;
      loaded = more.loaded;
    }
    line.loaded_at_end = loaded;
    return { ...line, load: load() };
  });
}

const root = join(make_scratch('kestova-tree-big-'), 'tree');
make_tree(root);
const results = await rounds_in_turns(ROUNDS, binaries, (binary) => one_round(binary, root));
print_medians(binaries, results, {
  window_cpu_closed: (l) => l.cpu_closed.window,
  window_cpu_at_200: (l) => l.cpu_at_200.window,
  window_cpu_at_5000: (l) => l.cpu_at_5000?.window ?? null,
  window_cpu_at_10000: (l) => l.cpu_at_10000?.window ?? null,
  more_at_200_ms: (l) => l.more_at_200_ms,
  more_at_5000_ms: (l) => l.more_at_5000_ms,
  more_at_10000_ms: (l) => l.more_at_10000_ms,
});
process.exit(0);
