// A person's whole visit, through the real program in its real window: scans started from the dialog, one
// watched live in the folder tree and stopped, one finished and explored in the treemap, the list and the tree
// (mouse and keyboard), search, the size metric, the issues, an export, the theme, and a restart that finds it
// all again. The tests share one window: each starts on the home page with no scan running and no dialog open,
// so one that fails leaves the next able to pass. What they store (the two scans, the theme) carries over.
//
//   node web/e2e/journey.e2e.mjs PROGRAM      (inside xvfb-run and dbus-run-session)
//   KESTOVA_E2E_SHOTS=DIR                      also writes screenshots of the tree view into DIR
import { readFileSync } from 'node:fs';
import { Key } from 'selenium-webdriver';
import {
  Suite, assert, call, choose_path, hold_scan, make_profile, page_storage_value, start_program, wait_for, wait_until,
} from './harness.mjs';
import { window_of, xpaths } from './journey/page.mjs';
import { reveal_in_tree } from './tree_scroll.mjs';
import { LARGE_FILES_PER_FOLDER, make_journey_trees } from './journey/trees.mjs';

const binary = process.argv[2];
if (!binary) {
  console.error('usage: node web/e2e/journey.e2e.mjs PROGRAM');
  process.exit(2);
}

const NEW_SCAN = xpaths.dialog('Where should we look?');
const ISSUES = xpaths.dialog('Scan issues');
const TREE = "//*[@role='tree'][@aria-label='Folder tree']";
const HOME = xpaths.text('Where would you like to start?');
const recent_item = (name) => "//button[contains(concat(' ', @class, ' '), ' recent-item ')]"
  + `[.//*[normalize-space(text())=${JSON.stringify(name)}]]`;

const trees = make_journey_trees();
// The large scan is held when it opens its 5th listing (three folders listed to their end) and its 8th.
const large_hold = hold_scan({ binary, root: trees.large, at: [5, 8] });
const profile = make_profile('kestova-journey-');
let program;
let page;

async function open_window() {
  program = await start_program({ binary, profile, env: large_hold.env });
  page = window_of(program.driver);
}

async function stop_window() {
  const stopping = program;
  program = undefined;
  await stopping?.stop();
}

// Stops a running scan and waits for its end; the bridge does it, as this is no step of a test.
async function stop_running_scans() {
  const scans = async () => (await call(program.driver, 'list_scans')).value ?? [];
  const running = (await scans()).filter((scan) => scan.status === 'scanning');
  if (running.length === 0) return;
  for (const scan of running) await call(program.driver, 'cancel_scan', { scanId: scan.id });
  // A held scan sees its cancel once it goes on; a hold released before its scan starts would never hold it.
  large_hold.release_all();
  await wait_until(async () => (await scans()).every((scan) => scan.status !== 'scanning'), 'no scan is running');
}

async function close_dialogs() {
  const close = "//*[@role='dialog']//button[@aria-label='Close dialog']";
  await wait_until(async () => {
    const [button] = await program.driver.findElements({ xpath: close });
    if (button === undefined) return true;
    await button.click().catch(() => {});
    return false;
  }, 'no dialog is open');
}

// The known state every test starts from: the window open on the home page, no scan running, no dialog open.
async function show_home() {
  if (!program) await open_window();
  await stop_running_scans();
  await close_dialogs();
  await page.click(xpaths.button('Kestova home'));
  await page.find(HOME);
}

async function start_scan_from_dialog(root) {
  await page.click(xpaths.button('New scan'));
  await page.find(NEW_SCAN);
  await page.type_at(`${NEW_SCAN}//input[@id=${NEW_SCAN}//label[starts-with(normalize-space(.), 'Starting folder')]/@for]`,
    root);
  await page.click(`${NEW_SCAN}${xpaths.button('Start scanning')}`);
  await page.gone(NEW_SCAN);
}

async function show_view(name) {
  await page.click(xpaths.button(name));
}

// Largest first: photos 150,000 bytes, music 120,000, docs 61,000, the two small files, the empty folder.
const ROOT_ROWS = ['prepared', 'photos', 'music', 'docs', 'readme.md', 'odd-\uFFFD\uFFFD', 'empty'];

async function expect_rows(expected, message) {
  await page.wait_equal(page.tree_rows, expected, message);
}

// A key press or click moves the focus once the page has handled it.
async function expect_focus(name, message) {
  await page.wait_equal(page.focused_row, name, message);
}

// The finished scan of the prepared tree, opened from the sidebar in the given view. The scan is made here if an
// earlier test did not leave it, so that no test depends on another's outcome.
async function open_prepared(view) {
  const listed = (await call(program.driver, 'list_scans')).value ?? [];
  if (!listed.some((scan) => scan.source.root === trees.prepared && scan.status === 'completed')) {
    const started = await call(program.driver, 'start_scan', { request: { kind: 'local', root: trees.prepared } });
    assert(started.ok, `start_scan failed: ${started.error}`);
    await wait_until(async () => (await call(program.driver, 'get_scan', { scanId: started.value.id })).value?.status
      === 'completed', 'the prepared scan completes', 60000);
    await program.driver.navigate().refresh();
  }
  await page.click(recent_item('prepared'));
  await page.find(xpaths.pill('Scan complete'));
  await show_view(view);
}

// Opens a folder of the tree unless it is open already.
async function expand_in_tree(name) {
  await page.find(xpaths.treeitem(name));
  const expanded = await page.script(
    'return document.querySelector(`[role=tree] [role=treeitem][aria-label="${arguments[0]}"]`)'
    + '.getAttribute("aria-expanded")', name);
  if (expanded !== 'true') await page.click(xpaths.treeitem(name));
}

async function tree_text() {
  return page.script("return document.querySelector('[role=tree]').innerText");
}

async function root_child_count() {
  return (await page.tree_rows()).length - 1;
}

const suite = new Suite('journey');
suite.before_each(show_home);

suite.test('a scan started from the dialog runs live in the tree view, rows appearing as it goes, and is stopped', async () => {
  await start_scan_from_dialog(trees.large);
  // Held at its 5th listing: three folders are listed to their end, and the scan runs until the test lets it go.
  await page.find(xpaths.pill('Scan in progress'));
  await show_view('Tree view');
  // An entry still being measured is named with its dot.
  await page.find(xpaths.treeitem('large Still scanning'));

  // Rows appear while the scan runs, and the 1,200 ms refresh brings what it found since: new rows, new sizes.
  await page.wait_until(async () => (await root_child_count()) > 0, 'rows appear while the scan runs');
  const first = await tree_text();
  await large_hold.release(5);
  // Held again at its 8th listing.
  await page.wait_until(async () => (await tree_text()) !== first, 'the tree changes while the scan runs');
  await page.find(xpaths.pill('Scan in progress'));

  // A folder of 250 files opens on its first 200, with a line to show the rest. The first row is a folder listed
  // to its end: its one-byte files outweigh a folder still being listed.
  const first_folder = "return document.querySelector(\"[role=tree] [role=treeitem][aria-level='2']\")"
    + "?.getAttribute('aria-label') ?? null";
  const label = await wait_for(() => page.script(first_folder), Boolean, 'a folder row under the root');
  const name = label.replace(/ (Still scanning|Incomplete measurement)$/, '');
  await page.click(xpaths.treeitem(label));
  await reveal_in_tree(page.driver, `Show more in ${name}`);
  await page.find(xpaths.treeitem(`Show more in ${name}`));
  await page.find(`${TREE}//*[normalize-space(.)='200 of ${LARGE_FILES_PER_FOLDER}']`);
  // Each entry tells the folder's whole count and its place in it, as the badge counts; the show-more line, the
  // last line drawn, is no entry.
  await page.wait_equal(() => page.script(`const lines = [...document.querySelectorAll(
      "[role=tree] [role=treeitem][aria-level='3']")];
    const place = (line) => [line.getAttribute('aria-posinset'), line.getAttribute('aria-setsize')];
    return [place(lines.at(-2)), place(lines.at(-1)), lines.slice(0, -1).every((line) =>
      line.getAttribute('aria-setsize') === '${LARGE_FILES_PER_FOLDER}')];`),
  [['200', String(LARGE_FILES_PER_FOLDER)], [null, null], true], 'the entries\' set size and places');
  await page.screenshot('tree-live-dark');

  await page.click(xpaths.button('Stop scan'));
  await large_hold.release(8);
  await page.find(xpaths.pill('Partial scan'), 60000);
  await page.find(xpaths.text('Partial results'));
  await page.wait_until(async () => (await root_child_count()) > 0, 'the partial results stay in the tree');
});

suite.test('a second scan finishes, and its folders open in the treemap and the list', async () => {
  await start_scan_from_dialog(trees.prepared);
  await page.find(xpaths.pill('Scan complete'), 60000);
  await page.find("//h1[normalize-space(.)='prepared']");
  await show_view('Map view');

  // The tiles of the running scan give way to the stored ones; a person clicks docs once it shows its whole size
  // (61,000 bytes), when the map no longer moves under the pointer.
  await page.click("//*[@aria-label='Storage treemap']//button[@aria-label='Open folder docs, 59.6 KB']");
  await page.find("//*[@aria-label='Folder breadcrumbs']//*[normalize-space(text())='docs']");
  await page.click("//table//button[normalize-space(.)='drafts']");
  await page.find("//*[@aria-label='Folder breadcrumbs']//*[normalize-space(text())='drafts']");
  await page.find("//table//*[normalize-space(text())='plan.txt']");
  await page.click(xpaths.button('Scan root'));
  await page.find("//table//button[normalize-space(.)='photos']");
});

suite.test('the tree opens folders by mouse and by keyboard and opens a file', async () => {
  await open_prepared('Tree view');
  await page.find(TREE);
  await expect_rows(ROOT_ROWS, 'the root rows');

  await page.click(xpaths.treeitem('docs'));
  await page.find(xpaths.treeitem('report.txt'));
  await expect_focus('docs', 'the clicked row holds the focus');
  await page.press(Key.ARROW_DOWN, Key.ARROW_DOWN);
  await expect_focus('drafts', 'two rows down');
  await page.press(Key.ARROW_RIGHT);
  await page.find(xpaths.treeitem('plan.txt'));
  await page.press(Key.ARROW_RIGHT);
  await expect_focus('plan.txt', 'into the opened folder');
  await page.press(Key.ENTER);
  await page.find("//*[normalize-space(text())='docs/drafts/plan.txt']");
  await page.press(Key.ARROW_LEFT, Key.ARROW_LEFT);
  await expect_focus('drafts', 'back to the parent');
  await page.gone(xpaths.treeitem('plan.txt'));
  await page.press(Key.END);
  await expect_focus('empty', 'End goes to the last row');
  await page.press(Key.SPACE);
  await page.find(`${TREE}//*[normalize-space(text())='Empty folder']`);
  await page.press(Key.ARROW_UP);
  await expect_focus('odd-\uFFFD\uFFFD', 'up from the last row');
  await page.screenshot('tree-keyboard-dark');
  await page.press(Key.HOME);
  await expect_focus('prepared', 'Home goes to the root');

  await page.wait_equal(() => page.script(
    "return document.querySelector(\"[role=tree] [role=treeitem][aria-label='docs']\")?.getAttribute('aria-expanded')"),
  'true', 'docs stays open');
  await page.screenshot('tree-dark');
});

suite.test('a search finds a file anywhere in the scan, and clearing it brings the tree back', async () => {
  await open_prepared('Tree view');
  await expand_in_tree('docs');
  await page.find(xpaths.treeitem('report.txt'));
  await page.type_at("//input[@aria-label='Search names across this scan']", 'plan');
  await page.find(xpaths.text('Search results'));
  await page.find("//table//*[normalize-space(text())='docs/drafts/plan.txt']");
  await page.gone(TREE);
  await page.click(xpaths.button('Clear search'));
  await page.find(TREE);
  await page.find(xpaths.treeitem('report.txt'));
});

suite.test('the size metric switches to space on disk in the tree', async () => {
  await open_prepared('Tree view');
  await expand_in_tree('docs');
  const option = (name) => `//select[@aria-label='Size metric']/option[normalize-space(.)='${name}']`;
  await page.click(option('Space on disk'));
  await page.find(`${TREE}//*[normalize-space(.)='On disk']`);
  await page.find(xpaths.text('Space on disk'));
  await page.find(xpaths.treeitem('report.txt'));
  await page.click(option('File size'));
  await page.find(`${TREE}//*[normalize-space(.)='File size']`);
});

suite.test('the issues dialog names the entry whose name is not Unicode', async () => {
  await open_prepared('Tree view');
  await page.click("//*[@aria-label='Scan summary']//button[.//*[normalize-space(text())='Scan issues']]");
  await page.find(ISSUES);
  await page.find(`${ISSUES}//*[contains(normalize-space(.), 'odd-\uFFFD\uFFFD')]`);
  await page.find(`${ISSUES}//*[starts-with(normalize-space(text()), 'This name cannot be represented as Unicode.')]`);
  await page.click(`${ISSUES}${xpaths.button('Close dialog')}`);
  await page.gone(ISSUES);
});

suite.test('the scan is exported as a JSON report through the save chooser', async () => {
  await open_prepared('Tree view');
  await choose_path(() => page.click(xpaths.button('Export JSON')), 'Export scan as JSON', trees.export,
    { save: true });
  await page.find(xpaths.text('Your JSON report has been exported.'));
  const report = readFileSync(trees.export, 'utf8');
  const parsed = JSON.parse(report);
  assert(report.includes('"plan.txt"') && report.includes('"prepared"'), 'the report holds the scan');
  assert(typeof parsed === 'object' && parsed !== null, 'the report is a JSON object');
});

suite.test('the light theme applies to the tree', async () => {
  await open_prepared('Tree view');
  await page.click(xpaths.button('Light theme'));
  await page.wait_until(async () => (await page.theme()) === 'light', 'the light theme');
  await page.wait_equal(() => page.script(
    "return getComputedStyle(document.querySelector('[role=tree] [role=presentation]')).backgroundColor"),
  'rgb(250, 249, 245)', 'the tree header takes the light ground');
  await page.screenshot('tree-light');
});

suite.test('after a restart both scans and the theme are there, and the tree shows the same folders', async () => {
  // The theme chosen in this window: the light one, as the test before chose it.
  if ((await page.theme()) !== 'light') await page.click(xpaths.button('Light theme'));
  await page.wait_until(async () => (await page.theme()) === 'light', 'the light theme');
  // The program ends at once when it stops; the choice must have reached the page storage on disk first.
  await wait_until(() => page_storage_value(profile.home, 'kestova-theme') === 'light',
    'the light theme reaches the page storage on disk');
  await stop_window();
  await open_window();
  try {
    await find_again_after_restart();
  } finally {
    await stop_window();
  }
});

async function find_again_after_restart() {
  await page.wait_until(async () => (await page.theme()) === 'light', 'the stored theme');
  await page.find(recent_item('large'));
  await page.click(recent_item('prepared'));
  await page.find(xpaths.pill('Scan complete'));
  await show_view('Tree view');
  await expect_rows(ROOT_ROWS, 'the same rows after a restart');
  await page.click(recent_item('large'));
  await page.find(xpaths.pill('Partial scan'));
}

await suite.run();
