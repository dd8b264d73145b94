// The page's state in the real window: a second scan started over an open one never shows the first one's view, a
// render error leaves a way back instead of an empty window, and an accessibility engine finds nothing critical on
// any view or dialog in either theme.
//
//   node web/e2e/state.e2e.mjs PROGRAM      (inside xvfb-run and dbus-run-session)
//   KESTOVA_E2E_SHOTS=DIR                   also writes screenshots into DIR
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import {
  By, Suite, assert, assert_equal, call, hold_scan, make_profile, make_scratch, remove_profile, start_program,
  take_screenshot, visible_window, wait_click, wait_displayed, wait_equal, wait_for, wait_until,
} from './harness.mjs';
import { Key } from 'selenium-webdriver';
import { NEW_SCAN_BUTTON, is_button_blue, steepest_step, window_picture } from './screen.mjs';
import { page_of } from './scans/page.mjs';
import { reveal_in_tree } from './tree_scroll.mjs';

const binary = process.argv[2];
if (!binary) {
  console.error('usage: node web/e2e/state.e2e.mjs PROGRAM');
  process.exit(2);
}

const axe_source = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// A small finished scan, and a second one that the test holds running (hold_scan) while it looks.
const trees = make_scratch('kestova-state-trees-');
const small_root = join(trees, 'small-tree');
const large_root = join(trees, 'large-tree');
mkdirSync(join(small_root, 'docs'), { recursive: true });
writeFileSync(join(small_root, 'docs', 'plan.txt'), 'plan\n');
writeFileSync(join(small_root, 'notes.txt'), 'notes\n');
for (let folder = 0; folder < 4; folder++) {
  const path = join(large_root, `folder-${folder}`);
  mkdirSync(path, { recursive: true });
  for (let file = 0; file < 50; file++) writeFileSync(join(path, `file-${file}`), '');
}
// A folder name long enough to be cut short in the tree's status lines.
const long_name = `a-folder-whose-name-goes-on-${'and-on-'.repeat(14)}end`;
mkdirSync(join(small_root, long_name));
for (let file = 0; file < 230; file++) writeFileSync(join(small_root, long_name, `item-${file}`), '');
// More subfolders than one page: the tree shows a "Show more in many" line, a tree item of its own.
for (let folder = 0; folder < 205; folder++) mkdirSync(join(small_root, 'many', `sub-${folder}`), { recursive: true });

const by_label = (label) => By.css(`[aria-label="${label}"]`);
const button_named = (text) => By.xpath(`//button[normalize-space()="${text}"]`);
const NEW_SCAN = "//*[@role='dialog'][.//h2[normalize-space(.)='Where should we look?']]";

// Views fade in and themes change with a transition: colours are judged, and pictures taken, once they have ended.
function settled(driver, where) {
  return wait_until(() => driver.executeScript(
    'return document.getAnimations().every((animation) => animation.playState !== "running")'), `${where} settles`);
}

async function screenshot(driver, name) {
  const folder = process.env.KESTOVA_E2E_SHOTS;
  if (folder) writeFileSync(join(folder, `${name}.png`), await take_screenshot(driver), 'base64');
}

async function with_window(body, { env } = {}) {
  const profile = make_profile();
  const program = await start_program({ binary, profile, env });
  try {
    await body(program.driver, program);
  } finally {
    await program.stop();
    remove_profile(profile);
  }
}

async function scan_and_wait(driver, root) {
  const started = await call(driver, 'start_scan', { request: { kind: 'local', root } });
  assert(started.ok, `start_scan failed: ${started.error}`);
  await wait_until(async () => (await call(driver, 'get_scan', { scanId: started.value.id })).value?.status === 'completed',
    `the scan of ${root} completes`, 120000);
  return started.value;
}

async function open_from_sidebar(driver, root) {
  await wait_click(driver, By.css(`.recent-item[title="${root}"]`), 'the sidebar entry');
  await wait_displayed(driver, By.css('.explorer'), 'the explorer');
}

const texts_of = (driver, css) =>
  driver.executeScript('return [...document.querySelectorAll(arguments[0])].map((e) => e.innerText)', css);

const heading_texts = (driver) => driver.executeScript(`return {
  title: document.querySelector('.explorer-title')?.textContent ?? null,
  summary: document.querySelector('[aria-label="Scan summary"]')?.textContent ?? null,
  status: document.querySelector('.explorer .status-pill')?.textContent ?? null,
}`);

const suite = new Suite('state');

suite.test('a scan started from the dialog over an open scan never shows the open scan\'s view', () => {
  // The second scan is held when it opens its 3rd listing, until the test has seen it running.
  const hold = hold_scan({ binary, root: large_root, at: [3] });
  return with_window(async (driver) => {
    await scan_and_wait(driver, small_root);
    await driver.navigate().refresh();
    await open_from_sidebar(driver, small_root);
    await wait_equal(async () => (await heading_texts(driver)).status, 'Scan complete', 'the small scan is shown');
    const old = await heading_texts(driver);
    assert_equal(old.title, 'small-tree', 'the small scan\'s title');

    await wait_click(driver, By.css('.new-scan'), 'the New scan button');
    await page_of(driver).type_into('Starting folder', large_root, NEW_SCAN);
    // The page samples itself every 20 ms: WebDriver round trips are too slow to see a short-lived wrong view.
    await driver.executeScript(`
      window.__samples = [];
      window.__sampler = setInterval(() => window.__samples.push({
        dialog: document.querySelector('[role="dialog"]') !== null,
        title: document.querySelector('.explorer-title')?.textContent ?? null,
        summary: document.querySelector('[aria-label="Scan summary"]')?.textContent ?? null,
        status: document.querySelector('.explorer .status-pill')?.textContent ?? null,
      }), 20);`);
    await wait_click(driver, By.xpath(`${NEW_SCAN}//button[normalize-space(.)='Start scanning']`), 'the start button');
    const shown = (status) => (now) => now.title === 'large-tree' && now.status === status;
    await wait_for(() => heading_texts(driver), shown('Scan in progress'), 'the second scan is shown running');
    await hold.release(3);
    await wait_for(() => heading_texts(driver), shown('Scan complete'), 'the second scan completes in the explorer');
    const samples = await driver.executeScript('clearInterval(window.__sampler); return window.__samples;');

    const closed_at = samples.findIndex((sample) => !sample.dialog);
    assert(closed_at > 0, `the dialog was open, then closed (${samples.length} samples)`);
    const after = samples.slice(closed_at);
    const wrong = after.filter((sample) => sample.title === old.title || sample.summary === old.summary);
    assert(wrong.length === 0, `the old scan showed after the dialog closed: ${JSON.stringify(wrong.slice(0, 3))}`);
    assert(after.some((sample) => sample.status === 'Scan in progress'), 'the new scan was followed while it ran');
  }, { env: hold.env });
});

// The small tree, scanned and shown in the tree view.
async function show_small_tree(driver) {
  await scan_and_wait(driver, small_root);
  await driver.navigate().refresh();
  await open_from_sidebar(driver, small_root);
  await wait_click(driver, by_label('Tree view'), 'the tree view button');
}

suite.test('the folder tree cuts a long name short in its status line', () =>
  with_window(async (driver) => {
    await show_small_tree(driver);
    await wait_click(driver, By.css(`[role="treeitem"][aria-label="${long_name}"]`), 'the long folder');
    await reveal_in_tree(driver, `Show more in ${long_name}`);
    const more = await wait_displayed(driver, By.css(`[aria-label="Show more in ${long_name}"] .tree-more-button`),
      'the show-more button');
    // The button stays inside its line: its text is cut, not run past the row.
    await wait_until(() => driver.executeScript(`
      const button = arguments[0];
      const text = button.querySelector('.tree-status-text');
      const line = button.closest('.tree-status-row').getBoundingClientRect();
      return button.getBoundingClientRect().right <= line.right && text.scrollWidth > text.clientWidth;`, more),
    'the show-more button is cut short inside its line');
    await driver.executeScript("arguments[0].scrollIntoView({ block: 'center' })", more);
    for (const theme of ['Dark theme', 'Light theme']) {
      await wait_click(driver, by_label(theme), theme);
      await settled(driver, theme);
      await screenshot(driver, `tree-long-name-${theme.split(' ')[0].toLowerCase()}`);
    }
  }),
);

suite.test('a show-more line that Tab reaches shows the focus ring', () =>
  with_window(async (driver) => {
    await show_small_tree(driver);
    await wait_click(driver, By.css('[role="treeitem"][aria-label="many"]'), 'the many row');
    await reveal_in_tree(driver, 'Show more in many');
    // A click on the line's count makes the line the tree's Tab stop without pressing it, and leaves no mark of
    // keyboard use: only the engine's own :focus-visible can draw the ring when Tab comes back to it.
    await wait_click(driver, By.xpath("//*[@aria-label='Show more in many']/*[normalize-space(.)='200 of 205']"),
      'its count');
    await wait_equal(() => driver.executeScript('return document.activeElement.getAttribute("aria-label")'),
      'Show more in many', 'the clicked line holds the focus');
    // Tab comes back to it from the control before the tree.
    await driver.executeScript('document.querySelector(\'[aria-label="Collapse all folders"]\').focus()');
    await driver.actions().sendKeys(Key.TAB).perform();
    await wait_equal(() => driver.executeScript(`const line = document.activeElement;
      return [line.getAttribute('aria-label'), getComputedStyle(line).outlineStyle];`),
    ['Show more in many', 'solid'], 'Tab is back on the show-more line, drawn with its ring');
  }),
);

suite.test('a render error shows what went wrong and a way to reload, not an empty window', () =>
  with_window(async (driver) => {
    await scan_and_wait(driver, small_root);
    await driver.navigate().refresh();
    // A record the page cannot draw: the open scan's record arrives without its source. The bridge is frozen, but
    // it reaches the backend through the page's fetch.
    await driver.executeScript(`
      const real = window.fetch;
      window.fetch = async (url, init) => {
        const response = await real(url, init);
        if (!String(url).split('?')[0].endsWith('/get_scan')) return response;
        const answer = { ...JSON.parse(await response.text()), source: null };
        return new Response(JSON.stringify(answer), { status: response.status });
      };`);
    await wait_click(driver, By.css(`.recent-item[title="${small_root}"]`), 'the sidebar entry');
    await wait_until(async () => (await texts_of(driver, '.page-error')).some((text) => text.includes(
      'Kestova stopped drawing this page.')), 'the error boundary and its text');
    await wait_displayed(driver, By.css('.page-error'), 'the error boundary');
    await settled(driver, 'the error boundary');
    await screenshot(driver, 'error-boundary');
    await wait_click(driver, button_named('Reload the page'), 'the reload button');
    await wait_displayed(driver, By.css('.recent-item'), 'the page after the reload');
  }),
);

// The blur is a filter that the page puts on itself while a dialog is open, read here from the screen.
suite.test('an open dialog dims and blurs the page behind it, and the page is sharp again once it is closed', () =>
  with_window(async (driver) => {
    const window_id = await wait_for(() => visible_window('^Kestova$'), Boolean, 'the main window');
    const picture = () => window_picture(window_id);
    const { x, y } = NEW_SCAN_BUTTON;
    await wait_until(() => is_button_blue(picture().at(x, y)), 'the home page, drawn');
    await settled(driver, 'the home page');
    // The row across the sidebar's New scan button, from the sidebar's edge into the button.
    const edge = (shown) => steepest_step(shown, y, 0, x);
    const sharp = edge(picture());
    for (let round = 0; round < 2; round++) {
      await wait_click(driver, By.css('button[aria-label="Application information"]'), 'the about button');
      await wait_displayed(driver, By.css('[role="dialog"]'), 'the about dialog');
      await wait_for(picture, (shown) => !is_button_blue(shown.at(x, y)) && edge(shown) < sharp / 3,
        `the page behind the dialog dimmed and blurred (its sharpest step was ${sharp})`);
      await driver.actions().sendKeys(Key.ESCAPE).perform();
      await wait_for(picture, (shown) => is_button_blue(shown.at(x, y)) && edge(shown) === sharp,
        'the page sharp again after the dialog closed');
    }
  }),
);

// No critical finding may be left. Serious and moderate ones are mended, except those of the page's own design: the
// colours of its palette, and the accessible names it gives on purpose (the brand button "Kestova home", a tile's
// "Open folder <name>, <size>", a tree row named by its folder alone), which differ from the text they show.
const EXPLAINED_IMPACTS = new Set(['serious', 'moderate']);
const ACCEPTED_RULES = new Set(['color-contrast', 'label-content-name-mismatch']);

async function axe_violations(driver) {
  await driver.executeScript(axe_source);
  const result = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    axe.run(document, { resultTypes: ['violations'] }).then(
      (found) => done(found.violations.map((v) => ({ id: v.id, impact: v.impact,
        nodes: v.nodes.slice(0, 4).map((n) => n.target.join(' ')) }))),
      (error) => done({ error: String(error) }));`);
  assert(!result.error, `axe failed: ${result?.error}`);
  return result;
}

suite.test('no view or dialog has a critical accessibility finding, in either theme', () =>
  with_window(async (driver) => {
    await driver.manage().setTimeouts({ script: 60000 });
    await scan_and_wait(driver, small_root);
    await driver.navigate().refresh();
    const findings = [];
    const check = async (where) => {
      await settled(driver, where);
      for (const violation of await axe_violations(driver)) findings.push({ where, ...violation });
    };
    const views = [
      ['home page', async () => {
        await wait_click(driver, by_label('Kestova home'), 'the brand button');
        await wait_displayed(driver, By.css('.overview'), 'the home page');
      }],
      ['map view', async () => {
        await open_from_sidebar(driver, small_root);
        await wait_click(driver, by_label('Map view'), 'the map view button');
        await wait_displayed(driver, by_label('Storage treemap'), 'the map');
      }],
      ['list view', async () => {
        await wait_click(driver, by_label('List view'), 'the list view button');
        await wait_displayed(driver, By.css('.item-table tbody tr'), 'the list');
      }],
      ['tree view', async () => {
        await wait_click(driver, by_label('Tree view'), 'the tree view button');
        await wait_displayed(driver, By.css('[role="treeitem"][aria-label="docs"]'), 'the tree');
        const many = await wait_displayed(driver, By.css('[role="treeitem"][aria-label="many"]'), 'the many row');
        if ((await many.getAttribute('aria-expanded')) !== 'true') await many.click();
        await reveal_in_tree(driver, 'Show more in many');
        await wait_displayed(driver, By.xpath("//*[@role='tree']//*[normalize-space(.)='Show more in many']"),
          'its show-more line');
      }],
      ['new-scan dialog', async () => {
        await wait_click(driver, By.css('.new-scan'), 'the New scan button');
        await wait_displayed(driver, By.xpath(NEW_SCAN), 'the new-scan dialog');
      }, NEW_SCAN],
      ['about dialog', async () => {
        await wait_click(driver, by_label('About Kestova'), 'the about button');
        await wait_displayed(driver, By.css('.about-modal'), 'the about dialog');
      }, "//*[@role='dialog']"],
    ];
    for (const theme of ['Dark theme', 'Light theme']) {
      await wait_click(driver, by_label(theme), theme);
      for (const [where, show, dialog] of views) {
        await show();
        await check(`${where}, ${theme}`);
        if (!dialog) continue;
        await wait_click(driver, By.xpath(`${dialog}//button[@aria-label='Close dialog']`), 'close');
        await wait_until(async () => (await driver.findElements(By.xpath(dialog))).length === 0, `${where} closes`);
      }
    }
    for (const finding of findings) console.log(`     axe: ${finding.where}: ${finding.impact} ${finding.id} ${finding.nodes.join(', ')}`);
    const critical = findings.filter((finding) => finding.impact === 'critical');
    assert(critical.length === 0, `critical findings: ${JSON.stringify(critical)}`);
    const unexplained = findings.filter((finding) => EXPLAINED_IMPACTS.has(finding.impact) && !ACCEPTED_RULES.has(finding.id));
    assert(unexplained.length === 0, `findings that are neither mended nor the design's own: ${JSON.stringify(unexplained)}`);
  }),
);

await suite.run();
