// A control for window_long_session.mjs: the web process's memory over STEPS steps that go home and back to a
// stored scan, once as the page does it (React, our code), then as the same document changes made without either:
// the main panel's markup, taken from the page as each view drew it, set in turn with innerHTML; and the same
// nodes built one by one with the DOM's own calls, as any script that draws a page does. A last run makes only the
// backend calls of the switch and changes nothing in the page. Each reads the web process's anonymous PSS every
// 15 steps and prints the growth per 100 steps after step 500 (a least-squares line) and the memory after 30 s
// idle. The page's own script (its animation stepping among it) runs in every session: what the runs without
// React grow is the engine's, or that script's.
//
//   bash web/e2e/run_suite.sh bench/window_dom_control.mjs PROGRAM DATA_FOLDER [STEPS] [KIND]
//
// KIND home (the default) goes home and back; map opens a folder in the map and goes back by the breadcrumb, and
// its controls set the scan's view as it was drawn at the top and in the folder.
//
// DATA_FOLDER holds a scans.db whose newest scan is opened (copied, never written).
import { readFileSync } from 'node:fs';
import { remove_profile, wait_until } from '../web/e2e/harness.mjs';
import { start_on_stored_scans } from './stored_scan_window.mjs';

const [binary, data_folder, steps_text = '1500', kind = 'home'] = process.argv.slice(2);
if (!binary || !data_folder) {
  console.error('usage: node bench/window_dom_control.mjs PROGRAM DATA_FOLDER [STEPS] [KIND]');
  process.exit(2);
}
const STEPS = Number(steps_text);
const SAMPLE_EVERY = 15;
const IDLE_MS = 30000;

const shown = (css) => `return document.querySelector(${JSON.stringify(css)}) !== null;`;
const click = (css) => `document.querySelector(${JSON.stringify(css)})?.click();`;
// After each step, two frames: the page has drawn what the step changed.
const TWO_FRAMES = 'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(done));';

const AS_THE_PAGE_DOES = [
  [click('[aria-label="Kestova home"]'), shown('.overview')],
  [click('.recent-item'), shown('.explorer')],
];
// The views' markup, kept in the page once each is shown; the panel is then filled with it in turn.
const TAKE_MARKUP = `window.__views = window.__views ?? {};
  const panel = document.querySelector(arguments[0]).parentElement;
  window.__views[arguments[1] ?? arguments[0]] = panel.innerHTML; window.__panel = panel;`;
const set_markup = (css) => `window.__panel.innerHTML = window.__views[${JSON.stringify(css)}];`;
const WITHOUT_REACT = [
  [set_markup('.overview'), shown('.overview')],
  [set_markup('.explorer'), shown('.explorer')],
];
// The same markup built node by node through the DOM's own calls, as a script that draws the page must (every
// node then has a script object in the engine, which markup set with innerHTML never makes): the views' nodes are
// kept as plain descriptions, and each step builds the panel anew from one of them.
const TAKE_NODES = `const describe = (node) => node.nodeType === Node.TEXT_NODE ? node.data
  : { ns: node.namespaceURI, tag: node.localName, attributes: [...node.attributes].map((a) => [a.name, a.value]),
      children: [...node.childNodes].filter((c) => c.nodeType === Node.ELEMENT_NODE || c.nodeType === Node.TEXT_NODE)
        .map(describe) };
  window.__nodes = window.__nodes ?? {};
  const panel = document.querySelector(arguments[0]).parentElement;
  window.__nodes[arguments[1] ?? arguments[0]] = [...panel.children].map(describe); window.__panel = panel;`;
const build_nodes = (css) => `{ const build = (d) => { if (typeof d === 'string') return document.createTextNode(d);
    const element = document.createElementNS(d.ns, d.tag);
    for (const [name, value] of d.attributes) element.setAttribute(name, value);
    for (const child of d.children) element.appendChild(build(child));
    return element; };
  window.__panel.replaceChildren(...window.__nodes[${JSON.stringify(css)}].map(build)); }`;
const BY_DOM_CALLS = [
  [build_nodes('.overview'), shown('.overview')],
  [build_nodes('.explorer'), shown('.explorer')],
];
// The backend calls that going back to the scan makes (its record, then its top folder), and nothing drawn: the
// page stays on the scan as it is. Each step's done script waits for the answers.
const ASK_AS_OPENING = `window.__asked = false; { const ipc = window.__KESTOVA_IPC__;
  (async () => { window.__scan_id = window.__scan_id ?? (await ipc.invoke('list_scans', {}))[0].id;
    const scanId = window.__scan_id;
    await ipc.invoke('get_scan', { scanId });
    await ipc.invoke('browse', { scanId, nodeId: 0, search: '', offset: 0, limit: 200, metric: 'logical' });
    window.__asked = true; })(); }`;
const ONLY_THE_CALLS = [
  ['', 'return true;'],
  [ASK_AS_OPENING, 'return window.__asked === true;'],
];

// The map's own step: a folder opened from the map, and back to the top by the breadcrumb.
const MAP_TILES = '[aria-label="Storage treemap"] .map-tile';
const IN_A_FOLDER = '.breadcrumb button:not([aria-current])';
const OPEN_FROM_MAP = click('[aria-label="Storage treemap"] [aria-label^="Open folder "]');
const MAP_AS_THE_PAGE_DOES = [
  [OPEN_FROM_MAP, shown(IN_A_FOLDER)],
  [click('.breadcrumb button'), shown(MAP_TILES)],
];
const MAP_WITHOUT_REACT = [
  [set_markup('in a folder'), shown(IN_A_FOLDER)],
  [set_markup('at the top'), shown(MAP_TILES)],
];
const MAP_BY_DOM_CALLS = [
  [build_nodes('in a folder'), shown(IN_A_FOLDER)],
  [build_nodes('at the top'), shown(MAP_TILES)],
];

// The scan's view drawn at its top and in a folder opened from the map, kept for the map's controls.
async function take_map_views(driver) {
  for (const [name, action, done] of [['at the top', '', MAP_TILES], ['in a folder', OPEN_FROM_MAP, IN_A_FOLDER]]) {
    await driver.executeScript(action);
    await wait_until(() => driver.executeScript(shown(done)), `the map ${name}`);
    await driver.executeScript(TAKE_MARKUP, '.explorer', name);
    await driver.executeScript(TAKE_NODES, '.explorer', name);
  }
  await driver.executeScript(click('.breadcrumb button'));
  await wait_until(() => driver.executeScript(shown(MAP_TILES)), 'the map at the top again');
}

function slope(points) {
  const mean = (values) => values.reduce((sum, value) => sum + value, 0) / values.length;
  const mx = mean(points.map(([x]) => x));
  const my = mean(points.map(([, y]) => y));
  const covariance = points.reduce((sum, [x, y]) => sum + (x - mx) * (y - my), 0);
  const variance = points.reduce((sum, [x]) => sum + (x - mx) ** 2, 0);
  return Math.round((covariance / variance) * 100) / 100;
}

async function session(name, steps_of) {
  const { profile, program, web_anon } = await start_on_stored_scans(binary, data_folder, 'kestova-dom-control-');
  const { driver } = program;
  try {
    await wait_until(() => driver.executeScript(shown('.recent-item')), 'the stored scan on the home page');
    await driver.executeScript(click('.recent-item'));
    await wait_until(() => driver.executeScript(shown('.explorer [aria-label="Storage treemap"] .map-tile')), 'the explorer');
    await driver.executeScript(TAKE_MARKUP, '.explorer');
    await driver.executeScript(TAKE_NODES, '.explorer');
    await driver.executeScript(click('[aria-label="Kestova home"]'));
    await wait_until(() => driver.executeScript(shown('.overview')), 'the home page');
    await driver.executeScript(TAKE_MARKUP, '.overview');
    await driver.executeScript(TAKE_NODES, '.overview');
    await driver.executeScript(click('.recent-item'));
    await wait_until(() => driver.executeScript(shown('.explorer')), 'the explorer again');
    if (kind === 'map') await take_map_views(driver);
    const steps = steps_of();
    const samples = [];
    for (let step = 1; step <= STEPS; step++) {
      const [action, done] = steps[(step - 1) % steps.length];
      await driver.executeScript(action);
      await wait_until(() => driver.executeScript(done), `step ${step}`, 20000);
      await driver.executeAsyncScript(TWO_FRAMES);
      if (step % SAMPLE_EVERY === 0) samples.push([step / 100, web_anon()]);
    }
    await new Promise((resolve) => setTimeout(resolve, IDLE_MS));
    const after = samples.filter(([x]) => x >= 5);
    console.log(JSON.stringify({ name, kind, steps: STEPS, growth_mib_per_100_steps_after_500: slope(after),
      first_mib: samples[0][1], last_mib: samples.at(-1)[1], idle_mib: web_anon(),
      load: readFileSync('/proc/loadavg', 'utf8').trim() }));
  } finally {
    await program.stop();
    remove_profile(profile);
  }
}

if (kind === 'map') {
  await session('as the page does', () => MAP_AS_THE_PAGE_DOES);
  await session('the same markup without React', () => MAP_WITHOUT_REACT);
  await session('the same nodes built by DOM calls without React', () => MAP_BY_DOM_CALLS);
} else {
  await session('as the page does', () => AS_THE_PAGE_DOES);
  await session('the same markup without React', () => WITHOUT_REACT);
  await session('the same nodes built by DOM calls without React', () => BY_DOM_CALLS);
  await session('only the backend calls, nothing drawn', () => ONLY_THE_CALLS);
}
process.exit(0);
