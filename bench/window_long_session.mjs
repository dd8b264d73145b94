// A long session of a person's use on a stored scan, and the web process's memory over it: open a folder,
// breadcrumb back, the three views, expand and collapse the tree, search and clear, switch the metric,
// "Next 200", the issues dialog, home and back, round and round for STEPS steps. Reads the web process's
// anonymous PSS at the end of every round (15 steps), and prints it with the page's element count every seven
// rounds (105 steps). Prints the growth per 100 steps after step 500, the slope of a least-squares line through
// every round's reading with its standard error, and the same slope through the seven-round readings alone (as
// earlier runs of this benchmark gave it), then the web process's memory once the session has been idle for 30 s.
// The engine hands memory back in steps, so one reading can sit tens of MiB above or below the trend: with a
// reading every seven rounds the slope alone moved by about 1 MiB per 100 steps between runs of one build.
// RUNS sessions (one by default) each start a fresh program and profile; with more than one, a last line gives
// the median growth and how many runs climbed. Sessions of one build differ: most settle, but a rare one has
// climbed steadily from its start, so one run alone says little about a build.
//
//   bash web/e2e/run_suite.sh bench/window_long_session.mjs PROGRAM DATA_FOLDER [STEPS] [RUNS] [KIND]
//
// KIND runs one kind of step alone, to tell which of them grows: map (the map view, open a folder, breadcrumb
// back), list (the list view, "Next 200", the metric, search and clear), tree (the tree view, expand, collapse
// all), issues (the dialog opened and closed) or home (home and back to the scan). Without it, every kind in turn.
//
// DATA_FOLDER holds a scans.db whose newest scan is opened (copied, never written); a scan of /usr gives
// folders of more than 200 children. Steps are the page's own clicks, run in the page, so that the driver's
// reads stay few.
import { readFileSync } from 'node:fs';
import { remove_profile, wait_until } from '../web/e2e/harness.mjs';
import { median } from './median.mjs';
import { start_on_stored_scans } from './stored_scan_window.mjs';

const [binary, data_folder, steps_text = '2000', runs_text = '1', kind = 'all'] = process.argv.slice(2);
if (!binary || !data_folder) {
  console.error('usage: node bench/window_long_session.mjs PROGRAM DATA_FOLDER [STEPS] [RUNS] [KIND]');
  process.exit(2);
}
const STEPS = Number(steps_text);
const RUNS = Number(runs_text);
const STEP_LIMIT_MS = 20000;
const IDLE_MS = 30000;
// A session of 2000 steps or more whose fitted growth is above this has not levelled off: those that settle stay
// below 1.
const CLIMBING_MIB_PER_100_STEPS = 2;

// Each step: the click in the page, then what shows once it has been handled.
const click = (css) => `document.querySelector(${JSON.stringify(css)})?.click();`;
const click_text = (text) => `[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === ${
  JSON.stringify(text)} && !b.disabled)?.click();`;
const type_search = (text) => `{ const input = document.querySelector('[aria-label="Search names across this scan"]');
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, ${JSON.stringify(text)});
  input.dispatchEvent(new Event('input', { bubbles: true })); }`;
const pick_metric = `{ const select = document.querySelector('[aria-label="Size metric"]');
  const next = select.value === select.options[0].value ? select.options[1].value : select.options[0].value;
  Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(select, next);
  select.dispatchEvent(new Event('change', { bubbles: true })); }`;
const shown = (css) => `return document.querySelector(${JSON.stringify(css)}) !== null;`;
const gone = (css) => `return document.querySelector(${JSON.stringify(css)}) === null;`;
// The tree keeps its root open: expanding and collapsing are told by the count of open rows.
const OPEN_ROWS = 'document.querySelectorAll(\'[role="treeitem"][aria-expanded="true"]\').length';
const counting_open = (action) => `window.__open_rows = ${OPEN_ROWS}; ${action}`;
const open_rows = (compare) => `return ${OPEN_ROWS} ${compare} window.__open_rows;`;

const EVERY_KIND = [
  ['map view', click('[aria-label="Map view"]'), shown('[aria-label="Storage treemap"] .map-tile')],
  ['open a folder', click('[aria-label="Storage treemap"] [aria-label^="Open folder "]'),
    shown('.breadcrumb button:not([aria-current])')],
  ['breadcrumb back', click('.breadcrumb button'), shown('[aria-label="Storage treemap"] .map-tile')],
  ['list view', click('[aria-label="List view"]'), shown('.item-table tbody tr')],
  ['next 200', click_text('Next 200'), shown('.item-table tbody tr')],
  ['switch the metric', pick_metric, shown('.item-table tbody tr')],
  ['search', type_search('lib'), shown('.item-table tbody tr')],
  ['clear the search', click('[aria-label="Clear search"]'), shown('.item-table tbody tr')],
  ['tree view', click('[aria-label="Tree view"]'), shown('[role="tree"] [role="treeitem"]')],
  ['expand a folder', counting_open(click('[role="treeitem"][aria-expanded="false"] .tree-chevron')), open_rows('>')],
  ['collapse all', counting_open(click('[aria-label="Collapse all folders"]')), open_rows('<')],
  ['issues dialog', click('.issues-card'), shown('[role="dialog"]')],
  ['close the dialog', click('[aria-label="Close dialog"]'), gone('[role="dialog"]')],
  ['home', click('[aria-label="Kestova home"]'), shown('.overview')],
  ['back to the scan', click('.recent-item'), shown('.explorer')],
];
// Each kind's steps, by name: a round of one kind starts where it ends, so it can repeat alone.
const KINDS = {
  all: EVERY_KIND.map(([name]) => name),
  map: ['map view', 'open a folder', 'breadcrumb back'],
  list: ['list view', 'next 200', 'switch the metric', 'search', 'clear the search'],
  tree: ['tree view', 'expand a folder', 'collapse all'],
  issues: ['issues dialog', 'close the dialog'],
  home: ['home', 'back to the scan'],
};
if (!KINDS[kind]) {
  console.error(`unknown KIND ${kind}: one of ${Object.keys(KINDS).join(', ')}`);
  process.exit(2);
}
const ROUND = EVERY_KIND.filter(([name]) => KINDS[kind].includes(name));

// Seven rounds between printed readings: about every 100 steps.
const SAMPLE_STEPS = 7 * ROUND.length;

// The least-squares slope of [x, y] points and its standard error: one reading that a collection happens to meet
// moves it little.
function fit(points) {
  const mean = (values) => values.reduce((sum, value) => sum + value, 0) / values.length;
  const mx = mean(points.map(([x]) => x));
  const my = mean(points.map(([, y]) => y));
  const covariance = points.reduce((sum, [x, y]) => sum + (x - mx) * (y - my), 0);
  const variance = points.reduce((sum, [x]) => sum + (x - mx) ** 2, 0);
  const slope = covariance / variance;
  const residuals = points.reduce((sum, [x, y]) => sum + (y - my - slope * (x - mx)) ** 2, 0);
  const error = points.length > 2 ? Math.sqrt(residuals / (points.length - 2) / variance) : NaN;
  return { slope, error };
}
const two_places = (value) => Math.round(value * 100) / 100;

// One session in a fresh profile and a fresh program: its readings, and its fitted growth after step 500.
async function one_session(run) {
  const { profile, program, web_anon } = await start_on_stored_scans(binary, data_folder, 'kestova-long-session-');
  const { driver } = program;
  const samples = [];
  try {
    await wait_until(() => driver.executeScript(shown('.recent-item')), 'the stored scan on the home page');
    await driver.executeScript(click('.recent-item'));
    await wait_until(() => driver.executeScript(shown('.explorer')), 'the explorer');
    const started = Date.now();
    for (let step = 1; step <= STEPS; step++) {
      const [name, action, done] = ROUND[(step - 1) % ROUND.length];
      await driver.executeScript(action);
      await wait_until(() => driver.executeScript(done), `step ${step}, ${name}`, STEP_LIMIT_MS);
      // Always at the same point of a round (its end: the scan just opened again), so that each reading sees the
      // same page.
      if (step % ROUND.length === 0) samples.push({ step, web_anon_mib: web_anon() });
      if (step % SAMPLE_STEPS === 0) {
        const elements = await driver.executeScript('return document.getElementsByTagName("*").length');
        console.log(JSON.stringify({ run, ...samples.at(-1), elements, seconds: Math.round((Date.now() - started) / 1000) }));
      }
    }
    // What the engine gives back once the person stops: garbage not yet collected is not kept for good.
    await new Promise((resolve) => setTimeout(resolve, IDLE_MS));
    const idle_mib = web_anon();
    console.log(JSON.stringify({ run, idle_seconds: IDLE_MS / 1000, web_anon_mib: idle_mib }));
    const after = samples.filter((s) => s.step >= 500);
    const seven_rounds = after.filter((s) => s.step % SAMPLE_STEPS === 0);
    if (seven_rounds.length < 2) return null;
    const every_round = fit(after.map((s) => [s.step / 100, s.web_anon_mib]));
    const as_before = fit(seven_rounds.map((s) => [s.step / 100, s.web_anon_mib]));
    const result = { run, kind, steps: STEPS, growth_mib_per_100_steps_after_500: two_places(every_round.slope),
      standard_error: two_places(every_round.error), readings: after.length,
      seven_round_readings_only: two_places(as_before.slope), idle_mib,
      load: readFileSync('/proc/loadavg', 'utf8').trim() };
    console.log(JSON.stringify(result));
    return result;
  } finally {
    await program.stop();
    remove_profile(profile);
  }
}

const results = [];
for (let run = 1; run <= RUNS; run++) {
  const result = await one_session(run);
  if (result !== null) results.push(result);
}
if (results.length > 1) {
  const slopes = results.map((r) => r.growth_mib_per_100_steps_after_500);
  console.log(JSON.stringify({ runs: results.length, median_growth_mib_per_100_steps: two_places(median(slopes)),
    lowest: Math.min(...slopes), highest: Math.max(...slopes),
    climbing_runs: slopes.filter((slope) => slope > CLIMBING_MIB_PER_100_STEPS).length,
    median_idle_mib: median(results.map((r) => r.idle_mib)) }));
}
process.exit(0);
