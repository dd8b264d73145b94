// The scan explorer in the real window: a stored scan's treemap and list, the metric switch, folders and search;
// a running scan followed live and stopped; a report exported through the real save dialog.
//
//   node web/e2e/explorer.e2e.mjs PROGRAM      (inside xvfb-run and dbus-run-session)
import { mkdirSync, writeFileSync, readFileSync, existsSync, symlinkSync, truncateSync } from 'node:fs';
import { join } from 'node:path';
import {
  Suite, assert, assert_equal, call, hold_scan, make_profile, make_scratch, remove_profile, start_program,
  choose_path, By, wait_click, wait_displayed, wait_equal, wait_for, wait_until,
} from './harness.mjs';

const binary = process.argv[2];
if (!binary) {
  console.error('usage: node web/e2e/explorer.e2e.mjs PROGRAM');
  process.exit(2);
}

const KIB = 1024;

// A small tree whose order differs between the two sizes: the sparse image is large but takes no space on disk.
function make_small_tree(root) {
  mkdirSync(join(root, 'Videos'), { recursive: true });
  mkdirSync(join(root, 'Photos', '2023'), { recursive: true });
  mkdirSync(join(root, 'empty'));
  writeFileSync(join(root, 'Videos', 'movie.bin'), Buffer.alloc(3 * KIB * KIB, 1));
  writeFileSync(join(root, 'Videos', 'clip.bin'), Buffer.alloc(KIB * KIB, 1));
  writeFileSync(join(root, 'Photos', '2023', 'beach.jpg'), Buffer.alloc(512 * KIB, 1));
  writeFileSync(join(root, 'Photos', '2023', 'hills.jpg'), Buffer.alloc(256 * KIB, 1));
  writeFileSync(join(root, 'notes.txt'), 'remember the milk\n');
  writeFileSync(join(root, 'sparse.img'), '');
  truncateSync(join(root, 'sparse.img'), 8 * KIB * KIB);
}

// Equal folders, so that a scan held at its Nth listing has listed a known amount; links are quick to make.
const LARGE_FOLDERS = 12;
const LINKS_PER_FOLDER = 250;
function make_large_tree(root, folders = LARGE_FOLDERS, links_per_folder = LINKS_PER_FOLDER) {
  for (let f = 0; f < folders; f++) {
    const folder = join(root, `folder-${f}`);
    mkdirSync(folder, { recursive: true });
    for (let i = 0; i < links_per_folder; i++) symlinkSync('target', join(folder, `link-${i}`));
  }
}

// Scans a folder through the page's bridge and waits for its end; the page learns of it when it reloads.
async function scan_and_wait(driver, root) {
  const started = await call(driver, 'start_scan', { request: { kind: 'local', root } });
  assert(started.ok, `start_scan failed: ${started.error}`);
  const status = async () => (await call(driver, 'get_scan', { scanId: started.value.id })).value?.status;
  await wait_until(async () => (await status()) === 'completed', 'the scan completes', 60000);
  return started.value;
}

const by_label = (label) => By.css(`[aria-label="${label}"]`);
const button_named = (text) => By.xpath(`//button[normalize-space()="${text}"]`);
const texts = (driver, css) =>
  driver.executeScript(`return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)`, css);
const first_row_name = async (driver) => (await texts(driver, '.item-table tbody .item-name'))[0];

async function open_from_sidebar(driver, root) {
  await wait_click(driver, By.css(`.recent-item[title="${root}"]`), `the sidebar's ${root}`);
  await wait_displayed(driver, By.css('.explorer'), 'the explorer');
}

// Each test gets its own program with a fresh profile, stopped and removed whatever the outcome.
async function with_window(body, { env } = {}) {
  const profile = make_profile();
  const program = await start_program({ binary, profile, env });
  try {
    await body(program.driver, profile);
  } finally {
    await program.stop();
    remove_profile(profile);
  }
}

const suite = new Suite('explorer');
const trees = make_scratch('kestova-explorer-trees-');
const small_root = join(trees, 'Media Library');
const large_root = join(trees, 'large');
make_small_tree(small_root);
make_large_tree(large_root);

suite.test('a stored scan: treemap and list, both metrics, a folder, a file path copied, a search', () =>
  with_window(async (driver) => {
    await scan_and_wait(driver, small_root);
    await driver.navigate().refresh();
    await open_from_sidebar(driver, small_root);

    await wait_until(async () => (await first_row_name(driver)) === 'sparse.img', 'the list sorted by file size');
    await wait_equal(() => texts(driver, '.explorer-title'), ['Media Library'], 'title');
    await wait_equal(() => texts(driver, '[aria-label="Storage treemap"] .map-tile .tile-name-text'),
      ['sparse.img', 'Videos', 'Photos', 'notes.txt'], 'tiles, largest first, sized items only');
    await wait_displayed(driver, by_label('Open folder Videos, 4 MB'), 'the folder tile is displayed');
    await wait_until(async () => {
      const [summary = ''] = await texts(driver, '[aria-label="Scan summary"]');
      return summary.includes('Total file size') && summary.includes('12.8 MB');
    }, 'the summary gives the total file size');

    await wait_click(driver, By.css('[aria-label="Size metric"] option[value="allocated"]'),
      'the space on disk option');
    await wait_until(async () => (await first_row_name(driver)) === 'Videos', 'the list sorted by space on disk');
    await wait_until(async () => (await texts(driver, '.item-table thead th')).includes('On disk'),
      'size column named On disk');
    await wait_until(async () => ((await texts(driver, '[aria-label="Scan summary"]'))[0] ?? '').includes('Space on disk'),
      'size card');

    await wait_click(driver, By.css('[aria-label^="Open folder Videos,"]'), 'the Videos tile');
    await wait_until(async () => (await first_row_name(driver)) === 'movie.bin', 'inside Videos');
    await wait_until(async () => {
      const [trail = ''] = await texts(driver, '[aria-label="Folder breadcrumbs"]');
      return trail.includes('Media Library') && trail.includes('Videos');
    }, 'the breadcrumb leads from the scan to Videos');

    await wait_click(driver, button_named('movie.bin'), 'the movie.bin row');
    await wait_equal(() => texts(driver, '.selected-file-copy span'), ['Videos/movie.bin'], 'the selected file bar');
    await wait_click(driver, button_named('Copy path'), 'the Copy path button');
    await wait_until(async () => (await texts(driver, '[role="status"]'))[0] === 'File path copied.', 'path copied');

    await (await wait_displayed(driver, by_label('Search names across this scan'), 'the search field')).sendKeys('jpg');
    await wait_until(async () => (await texts(driver, '.list-heading h2'))[0] === 'Search results', 'search results');
    await wait_equal(async () => (await texts(driver, '.item-path')).sort(),
      ['Photos/2023/beach.jpg', 'Photos/2023/hills.jpg'], 'the two matches');
    await wait_until(async () => (await driver.findElements(by_label('Storage treemap'))).length === 0,
      'no map while searching');
  }),
);

suite.test('a running scan is followed live and stopped, keeping its partial results', () => {
  // Held when it opens its 5th listing (three folders listed) and its 8th.
  const hold = hold_scan({ binary, root: large_root, at: [5, 8] });
  return with_window(async (driver) => {
    const started = await call(driver, 'start_scan', { request: { kind: 'local', root: large_root } });
    assert(started.ok, `start_scan failed: ${started.error}`);
    await driver.navigate().refresh();
    await open_from_sidebar(driver, large_root);

    const heading = async () => (await texts(driver, '.explorer-heading'))[0] ?? '';
    await wait_until(async () => (await heading()).includes('Scan in progress'), 'the running status');
    const entries = async () => Number(((await texts(driver, '.progress-count'))[0] ?? '').replace(/\D/g, ''));
    const first = await wait_for(entries, (count) => count > 0, 'the entry count while the scan is held');
    // The spinner, the sweep and the live dots are paused and stepped together by the page, and they move.
    const motion = () => driver.executeScript(`
      const endless = document.getAnimations().filter((a) => a.effect.getComputedTiming().iterations === Infinity);
      const bar = document.querySelector('.progress-bar');
      return {
        count: endless.length,
        paused: endless.every((a) => a.playState === 'paused'),
        times: new Set(endless.map((a) => a.currentTime)).size,
        bar: bar === null ? '' : getComputedStyle(bar).transform,
      };`);
    const still = await wait_for(motion, (m) => m.count >= 3 && m.paused && m.times === 1,
      'the endless motion paused on one step');
    await wait_for(motion, (m) => m.paused && m.times === 1 && m.bar !== still.bar, 'the sweep moving on');
    await hold.release(5);
    await wait_until(async () => (await entries()) > first, 'the entry count grows while the scan runs');
    await wait_until(async () => ((await texts(driver, '.explorer-footer'))[0] ?? '').includes('Updates live'),
      'live footer');

    await wait_click(driver, button_named('Stop scan'), 'the Stop scan button');
    await wait_equal(() => texts(driver, '[role="status"]'), ['Stopping the scan. Discovered results are kept.'],
      'the notice');
    await hold.release(8);
    await wait_until(async () => (await heading()).includes('Partial scan'), 'the cancelled status');
    await wait_until(async () => (await driver.findElements(By.css('.progress-line'))).length === 0,
      'no progress line after the end');
    await wait_until(async () => ((await texts(driver, '.explorer-footer'))[0] ?? '').includes('Partial results'),
      'the partial footer');
    const stored = await call(driver, 'get_scan', { scanId: started.value.id });
    assert_equal(stored.value.status, 'cancelled', 'stored status');
    const all = 1 + LARGE_FOLDERS * (1 + LINKS_PER_FOLDER);
    assert(stored.value.entries > 1 && stored.value.entries < all,
      `partial entries: ${stored.value.entries} of ${all}`);
  }, { env: hold.env });
});

suite.test('with reduced motion asked for, a running scan is shown standing still', () => {
  // GTK's own setting, which the web view reads as the system's wish for reduced motion.
  const config = make_scratch('kestova-explorer-config-');
  mkdirSync(join(config, 'gtk-3.0'));
  writeFileSync(join(config, 'gtk-3.0', 'settings.ini'), '[Settings]\ngtk-enable-animations=false\n');
  const hold = hold_scan({ binary, root: large_root, at: [5] });
  return with_window(async (driver) => {
    const started = await call(driver, 'start_scan', { request: { kind: 'local', root: large_root } });
    assert(started.ok, `start_scan failed: ${started.error}`);
    await driver.navigate().refresh();
    await open_from_sidebar(driver, large_root);
    await wait_displayed(driver, By.css('.progress-bar'), 'the progress bar');
    assert_equal(await driver.executeScript('return matchMedia("(prefers-reduced-motion: reduce)").matches'), true,
      'the page sees the wish for reduced motion');
    assert_equal(await driver.executeScript('return document.getAnimations().length'), 0, 'animations on the page');
    await hold.release(5);
  }, { env: { ...hold.env, XDG_CONFIG_HOME: config } });
});

suite.test('Export JSON writes the report through the real save dialog', () =>
  with_window(async (driver, profile) => {
    const scan = await scan_and_wait(driver, small_root);
    await driver.navigate().refresh();
    await open_from_sidebar(driver, small_root);
    const target = join(profile.root, 'report.json');

    await choose_path(() => wait_click(driver, button_named('Export JSON'), 'the Export JSON button, once enabled'),
      'Export scan as JSON', target, { save: true });
    await wait_equal(() => texts(driver, '[role="status"]'), ['Your JSON report has been exported.'], 'the notice');

    assert(existsSync(target), 'the report file exists');
    const report = JSON.parse(readFileSync(target, 'utf8'));
    const text = JSON.stringify(report);
    assert(text.includes(scan.id), 'the report names the scan');
    assert(text.includes('beach.jpg') && text.includes('sparse.img'), 'the report holds the nodes');
  }),
);

suite.test('the colour theme applies at once and is still chosen after the page reloads', () =>
  with_window(async (driver) => {
    const theme = () => driver.executeScript('return document.documentElement.dataset.theme');
    const pressed = () => driver.executeScript(`return [...document.querySelectorAll(
      '[aria-label="Color theme"] [aria-pressed="true"]')].map((button) => button.getAttribute('aria-label'))`);
    await wait_until(async () => (await theme()) === 'dark', 'the first theme is dark');
    await wait_click(driver, by_label('Light theme'), 'the Light theme button');
    await wait_until(async () => (await theme()) === 'light', 'the chosen theme applies');
    await wait_equal(() => driver.executeScript('return getComputedStyle(document.body).backgroundColor'),
      'rgb(250, 249, 245)', 'the light page ground');
    await driver.navigate().refresh();
    await wait_displayed(driver, by_label('Color theme'), 'the theme buttons after a reload');
    await wait_until(async () => (await theme()) === 'light', 'the theme after a reload is light');
    await wait_equal(pressed, ['Light theme'], 'the pressed button');
  }),
);

await suite.run();
