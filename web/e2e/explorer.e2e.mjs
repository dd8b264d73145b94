// The scan explorer in the real window: a stored scan's treemap and list, the metric switch, folders and search;
// a running scan followed live and stopped; a report exported through the real save dialog.
//
//   node web/e2e/explorer.e2e.mjs PROGRAM      (inside xvfb-run and dbus-run-session)
import { mkdirSync, writeFileSync, readFileSync, existsSync, symlinkSync, truncateSync } from 'node:fs';
import { join } from 'node:path';
import {
  Suite, assert, assert_equal, call, make_profile, remove_profile, start_program, answer_chooser, By, until,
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

// Enough entries that a scan still runs for some seconds after the page has been reloaded; links are quick to make.
function make_large_tree(root, folders = 250, links_per_folder = 1000) {
  for (let f = 0; f < folders; f++) {
    const folder = join(root, `folder-${f}`);
    mkdirSync(folder, { recursive: true });
    for (let i = 0; i < links_per_folder; i++) symlinkSync('target', join(folder, `link-${i}`));
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function wait_until(check, message, timeout_ms = 15000) {
  const deadline = Date.now() + timeout_ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out: ${message}`);
    await sleep(100);
  }
}

// Scans a folder through the page's bridge and waits for its end; the page learns of it when it reloads.
async function scan_and_wait(driver, root) {
  const started = await call(driver, 'start_scan', { request: { kind: 'local', root } });
  assert(started.ok, `start_scan failed: ${started.error}`);
  const status = async () => (await call(driver, 'get_scan', { scanId: started.value.id })).value?.status;
  await wait_until(async () => (await status()) === 'completed', 'the scan completes');
  return started.value;
}

const by_label = (label) => By.css(`[aria-label="${label}"]`);
const button_named = (text) => By.xpath(`//button[normalize-space()="${text}"]`);
const texts = (driver, css) =>
  driver.executeScript(`return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)`, css);
const first_row_name = async (driver) => (await texts(driver, '.item-table tbody .item-name'))[0];

async function open_from_sidebar(driver, root) {
  const item = await driver.wait(until.elementLocated(By.css(`.recent-item[title="${root}"]`)), 10000);
  await item.click();
  await driver.wait(until.elementLocated(By.css('.explorer')), 5000);
}

// Each test gets its own program with a fresh profile, stopped and removed whatever the outcome.
async function with_window(body) {
  const profile = make_profile();
  const program = await start_program({ binary, profile });
  try {
    await body(program.driver, profile);
  } finally {
    await program.stop();
    remove_profile(profile);
  }
}

const suite = new Suite('explorer');
const trees = make_profile('kestova-explorer-trees-');
const small_root = join(trees.root, 'Media Library');
const large_root = join(trees.root, 'large');
make_small_tree(small_root);
make_large_tree(large_root);

suite.test('a stored scan: treemap and list, both metrics, a folder, a file path copied, a search', () =>
  with_window(async (driver) => {
    await scan_and_wait(driver, small_root);
    await driver.navigate().refresh();
    await open_from_sidebar(driver, small_root);

    await wait_until(async () => (await first_row_name(driver)) === 'sparse.img', 'the list sorted by file size');
    assert_equal(await texts(driver, '.explorer-title'), ['Media Library'], 'title');
    const tiles = await texts(driver, '[aria-label="Storage treemap"] .map-tile .tile-name-text');
    assert_equal(tiles, ['sparse.img', 'Videos', 'Photos', 'notes.txt'], 'tiles, largest first, sized items only');
    assert_equal(await driver.findElement(by_label('Open folder Videos, 4 MB')).isDisplayed(), true, 'folder tile');
    const [summary] = await texts(driver, '[aria-label="Scan summary"]');
    assert(summary.includes('Total file size') && summary.includes('12.8 MB'), `summary: ${summary}`);

    await driver.findElement(By.css('[aria-label="Size metric"] option[value="allocated"]')).click();
    await wait_until(async () => (await first_row_name(driver)) === 'Videos', 'the list sorted by space on disk');
    assert((await texts(driver, '.item-table thead th')).includes('On disk'), 'size column named On disk');
    assert((await texts(driver, '[aria-label="Scan summary"]'))[0].includes('Space on disk'), 'size card');

    await driver.findElement(By.css('[aria-label^="Open folder Videos,"]')).click();
    await wait_until(async () => (await first_row_name(driver)) === 'movie.bin', 'inside Videos');
    const [trail] = await texts(driver, '[aria-label="Folder breadcrumbs"]');
    assert(trail.includes('Media Library') && trail.includes('Videos'), `breadcrumb: ${trail}`);

    await driver.findElement(button_named('movie.bin')).click();
    assert_equal(await texts(driver, '.selected-file-copy span'), ['Videos/movie.bin'], 'the selected file bar');
    await driver.findElement(button_named('Copy path')).click();
    await wait_until(async () => (await texts(driver, '[role="status"]'))[0] === 'File path copied.', 'path copied');

    await driver.findElement(by_label('Search names across this scan')).sendKeys('jpg');
    await wait_until(async () => (await texts(driver, '.list-heading h3'))[0] === 'Search results', 'search results');
    await wait_until(async () => (await texts(driver, '.item-path')).length === 2, 'two matches');
    const paths = (await texts(driver, '.item-path')).sort();
    assert_equal(paths, ['Photos/2023/beach.jpg', 'Photos/2023/hills.jpg'], 'paths');
    assert_equal(await driver.findElements(by_label('Storage treemap')), [], 'no map while searching');
  }),
);

suite.test('a running scan is followed live and stopped, keeping its partial results', () =>
  with_window(async (driver) => {
    const started = await call(driver, 'start_scan', { request: { kind: 'local', root: large_root } });
    assert(started.ok, `start_scan failed: ${started.error}`);
    await driver.navigate().refresh();
    await open_from_sidebar(driver, large_root);

    const heading = async () => (await texts(driver, '.explorer-heading'))[0] ?? '';
    await wait_until(async () => (await heading()).includes('Scan in progress'), 'the running status');
    const entries = async () => Number(((await texts(driver, '.progress-count'))[0] ?? '').replace(/\D/g, ''));
    const first = await entries();
    await wait_until(async () => (await entries()) > first, 'the entry count grows while the scan runs');
    assert((await texts(driver, '.explorer-footer'))[0].includes('Updates live'), 'live footer');

    await driver.findElement(button_named('Stop scan')).click();
    await driver.wait(until.elementLocated(By.css('[role="status"]')), 5000);
    assert_equal(await texts(driver, '[role="status"]'), ['Stopping the scan. Discovered results are kept.'], 'notice');
    await wait_until(async () => (await heading()).includes('Partial scan'), 'the cancelled status');
    assert_equal(await driver.findElements(By.css('.progress-line')), [], 'no progress line after the end');
    assert((await texts(driver, '.explorer-footer'))[0].includes('Partial results'), 'footer');
    const stored = await call(driver, 'get_scan', { scanId: started.value.id });
    assert_equal(stored.value.status, 'cancelled', 'stored status');
    assert(stored.value.entries > 1 && stored.value.entries < 250 * 1001, `partial entries: ${stored.value.entries}`);
  }),
);

suite.test('Export JSON writes the report through the real save dialog', () =>
  with_window(async (driver, profile) => {
    const scan = await scan_and_wait(driver, small_root);
    await driver.navigate().refresh();
    await open_from_sidebar(driver, small_root);
    const target = join(profile.root, 'report.json');

    const exportButton = await driver.wait(until.elementLocated(button_named('Export JSON')), 5000);
    await driver.wait(until.elementIsEnabled(exportButton), 5000);
    await exportButton.click();
    await answer_chooser('Export scan as JSON', target, { save: true });
    await driver.wait(until.elementLocated(By.css('[role="status"]')), 10000);
    assert_equal(await texts(driver, '[role="status"]'), ['Your JSON report has been exported.'], 'notice');

    assert(existsSync(target), 'the report file exists');
    const report = JSON.parse(readFileSync(target, 'utf8'));
    const text = JSON.stringify(report);
    assert(text.includes(scan.id), 'the report names the scan');
    assert(text.includes('beach.jpg') && text.includes('sparse.img'), 'the report holds the nodes');
  }),
);

// The suite ends the process when it is done; the trees go with it.
process.on('exit', () => remove_profile(trees));
await suite.run();
