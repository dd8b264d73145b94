// The window's weight: the real program under WebKitWebDriver, its proportional set size (PSS) per process
// on the home page and with the explorer open on a stored scan, how long the page and the explorer take to
// show, and a screenshot of every view in both themes, so that two builds can be compared picture by picture.
//
//   bash web/e2e/run_suite.sh bench/window_memory.mjs PROGRAM DATA_FOLDER SHOTS_FOLDER
//
// DATA_FOLDER holds a scans.db with the scan to open (for instance one made by kestova-cmd over a tree of
// about 160,000 entries); it is copied, never written. Every figure is printed as one JSON line at the end.
import { copyFileSync, existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { By, make_profile, remove_profile, start_program, take_screenshot, until } from '../web/e2e/harness.mjs';
import { pss_by_process } from './process_memory.mjs';

const [binary, data_folder, shots] = process.argv.slice(2);
if (!binary || !data_folder || !shots) {
  console.error('usage: node bench/window_memory.mjs PROGRAM DATA_FOLDER SHOTS_FOLDER');
  process.exit(2);
}

const SETTLE_MS = 3000;
const WAIT_MS = 60000;

const profile = make_profile('kestova-window-memory-');
mkdirSync(profile.data, { recursive: true });
for (const name of ['scans.db', 'scans.db-wal', 'scans.db-shm']) {
  if (existsSync(join(data_folder, name))) copyFileSync(join(data_folder, name), join(profile.data, name));
}
mkdirSync(shots, { recursive: true });

// A fixed home, because the new-scan dialog shows it.
const home = join(tmpdir(), 'kestova-window-memory-home');
rmSync(home, { recursive: true, force: true });
mkdirSync(home);
const program = await start_program({ binary, profile, env: { HOME: home } });
const { driver } = program;
const figures = {};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const find = (css) => driver.wait(until.elementLocated(By.css(css)), WAIT_MS);
const button = (label) => find(`button[aria-label="${label}"]`);

// The pointer rests on the empty middle of the top bar, so that no hover state or scroll bar shows.
async function shot(name) {
  await driver.actions().move({ x: 700, y: 20 }).perform();
  await sleep(SETTLE_MS);
  writeFileSync(join(shots, `${name}.png`), await take_screenshot(driver), 'base64');
}

async function views(theme) {
  await (await button('Kestova home')).click();
  await find('.recent-item');
  await shot(`home-${theme}`);
  await (await find('.recent-item')).click();
  await find('[aria-label="Storage treemap"] .map-tile');
  await shot(`map-${theme}`);
  await (await button('List view')).click();
  await find('.item-table tbody tr');
  await shot(`list-${theme}`);
  await (await button('Tree view')).click();
  await find('[role="tree"] [role="treeitem"]');
  await shot(`tree-${theme}`);
  await (await button('Map view')).click();
  await find('[aria-label="Storage treemap"] .map-tile');
  await (await find('.new-scan-label')).click();
  await find('[role="dialog"]');
  await shot(`new-scan-${theme}`);
  await (await button('Close dialog')).click();
  await driver.wait(async () => (await driver.findElements(By.css('[role="dialog"]'))).length === 0, WAIT_MS);
}

try {
  await find('.recent-item');
  figures.home_shown_ms = Date.now() - program.started_at;
  await sleep(SETTLE_MS);
  figures.pss_home_mib = pss_by_process(program.pids());

  const opened = Date.now();
  await (await find('.recent-item')).click();
  await find('[aria-label="Storage treemap"] .map-tile');
  figures.explorer_shown_ms = Date.now() - opened;
  await sleep(SETTLE_MS);
  figures.pss_explorer_mib = pss_by_process(program.pids());

  await views('dark');
  await (await button('Light theme')).click();
  await views('light');
  await (await button('Dark theme')).click();
  figures.pss_after_views_mib = pss_by_process(program.pids());
  console.log(JSON.stringify(figures));
} finally {
  await program.stop();
  remove_profile(profile);
  rmSync(home, { recursive: true, force: true });
}
process.exit(0);
