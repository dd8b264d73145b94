// The keyboard focus in the real window: it stays inside the issues dialog while "Show more issues" loads and
// after it has gone, and the issues list scrolls from the keyboard; an opened folder hands it to its first item,
// from which one Tab goes to the next; and the controls that go once pressed ("Stop scan", "Clear search", the
// new-scan dialog over the home page, "Close file details", "Dismiss notification", a row that a poll takes off)
// hand it on, never to the page body.
//
//   node web/e2e/focus.e2e.mjs PROGRAM      (inside xvfb-run and dbus-run-session)
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Key } from 'selenium-webdriver';
import {
  Suite, assert, By, call, hold_scan, make_scratch, wait_click, wait_displayed, wait_equal, wait_for, wait_until,
  with_program,
} from './harness.mjs';

const binary = process.argv[2];
if (!binary) {
  console.error('usage: node web/e2e/focus.e2e.mjs PROGRAM');
  process.exit(2);
}

const BAD_NAMES = 150;

// Two folders of files whose sizes fix the order, and a folder of names that are not valid UTF-8: one issue each,
// more than the dialog's first page of 100.
function make_tree(root) {
  for (const [folder, sizes] of [['Music', [3000, 2000, 1000]], ['Photos', [9000, 6000, 4000]]]) {
    mkdirSync(join(root, folder), { recursive: true });
    sizes.forEach((size, index) => writeFileSync(join(root, folder, `${folder.toLowerCase()}-${index}.bin`), 'k'.repeat(size)));
  }
  mkdirSync(join(root, 'odd'));
  for (let index = 0; index < BAD_NAMES; index++) {
    writeFileSync(Buffer.concat([Buffer.from(`${root}/odd/bad-${index}-`), Buffer.from([0xff, 0xfe])]), 'x');
  }
}

const ISSUES = "//*[@role='dialog'][.//h2[normalize-space(.)='Scan issues']]";
const press = (driver, ...keys) => driver.actions().sendKeys(...keys).perform();

// What holds the focus, in words a failure can show.
const focused = (driver) => driver.executeScript(`
  const element = document.activeElement;
  if (element === null || element === document.body) return { name: '', tag: 'BODY', inDialog: false };
  return {
    name: element?.getAttribute('aria-label') ?? element?.textContent?.trim() ?? '',
    tag: element?.tagName ?? '',
    inDialog: element?.closest('[role="dialog"]') !== null,
  };`);

// Focuses the control as Tab would have, then presses Enter on it.
async function press_on(driver, locator, message) {
  const control = await wait_displayed(driver, locator, message);
  await driver.executeScript('arguments[0].focus()', control);
  await press(driver, Key.ENTER);
}

const named_button = (name) => By.xpath(`//button[normalize-space(.)='${name}' or @aria-label='${name}']`);

async function open_stored_scan(driver, root) {
  const started = await call(driver, 'start_scan', { request: { kind: 'local', root } });
  assert(started.ok, `start_scan failed: ${started.error}`);
  await wait_until(async () => (await call(driver, 'get_scan', { scanId: started.value.id })).value?.status === 'completed',
    'the scan completes', 60000);
  await driver.navigate().refresh();
  await click_until_shown(driver, By.css(`.recent-item[title="${root}"]`), By.css('.explorer'), 'the explorer');
}

// Clicks a control afresh until what it opens is shown: on a busy machine the page may still be redrawing the
// control (or fading in) when the first click arrives.
function click_until_shown(driver, control, shown, message) {
  return wait_for(async () => {
    const [target] = await driver.findElements(shown);
    if (target !== undefined && (await target.isDisplayed())) return true;
    const [button] = await driver.findElements(control);
    if (button !== undefined && (await button.isDisplayed())) await button.click();
    return false;
  }, Boolean, message);
}

// Starts a scan that the hold keeps at its second listing, and opens it.
async function open_held_scan(driver, held_root, hold) {
  const started = await call(driver, 'start_scan', { request: { kind: 'local', root: held_root } });
  assert(started.ok, `start_scan failed: ${started.error}`);
  await wait_until(() => hold.reached(2), 'the scan is held');
  await driver.navigate().refresh();
  await click_until_shown(driver, By.css(`.recent-item[title="${held_root}"]`), By.css('.explorer'), 'the explorer');
}

const suite = new Suite('focus');
const root = join(make_scratch('kestova-focus-'), 'Library');
make_tree(root);

suite.test('Tab stays inside the issues dialog after Show more issues is pressed by keyboard and has gone', () =>
  with_program(binary, async ({ driver }) => {
    await open_stored_scan(driver, root);
    await click_until_shown(driver, By.xpath("//button[.//*[normalize-space(text())='Scan issues']]"),
      By.xpath(`${ISSUES}//button[normalize-space(.)='Show more issues']`), 'the issues dialog with Show more issues');

    // Tab from the dialog's first control to the button, never leaving the dialog on the way.
    let now = await focused(driver);
    for (let presses = 0; presses < 10 && now.name !== 'Show more issues'; presses++) {
      assert(now.inDialog, `the focus left the dialog: ${JSON.stringify(now)}`);
      await press(driver, Key.TAB);
      now = await focused(driver);
    }
    assert(now.name === 'Show more issues', `Tab did not reach Show more issues: ${JSON.stringify(now)}`);
    await press(driver, Key.ENTER);
    await wait_equal(() => driver.executeScript(`return document.querySelectorAll('.issue-item').length`), BAD_NAMES,
      'every issue is shown');
    await wait_until(async () => (await driver.findElements(By.css('.issues-more'))).length === 0,
      'Show more issues has gone');

    // The list that the new issues joined holds the focus; forwards and backwards, every Tab stays in the dialog.
    await wait_equal(async () => (await focused(driver)).tag, 'DIV', 'the focus on the issues list');
    const seen = [];
    for (const keys of [[Key.TAB], [Key.TAB], [Key.SHIFT, Key.TAB], [Key.SHIFT, Key.TAB], [Key.SHIFT, Key.TAB]]) {
      await press(driver, keys.length === 1 ? keys[0] : Key.chord(...keys));
      const now = await focused(driver);
      assert(now.inDialog && now.tag !== 'BODY', `a Tab left the dialog: ${JSON.stringify(now)}`);
      seen.push(now.tag === 'BUTTON' ? now.name : now.tag);
    }
    assert(seen.join() === 'Close dialog,DIV,Close dialog,DIV,Close dialog', `Tab goes between the dialog's controls: ${seen}`);
  }),
);

suite.test('the issues list takes the focus from Tab and scrolls with the keys a person scrolls with', () =>
  with_program(binary, async ({ driver }) => {
    await open_stored_scan(driver, root);
    await click_until_shown(driver, By.xpath("//button[.//*[normalize-space(text())='Scan issues']]"),
      By.xpath(`${ISSUES}//button[normalize-space(.)='Show more issues']`), 'the issues dialog with Show more issues');
    const list = By.css('[role="region"].issues-list');
    const scroll = () => driver.executeScript('return document.querySelector(".issues-list").scrollTop');
    const geometry = await driver.executeScript(`const list = document.querySelector(".issues-list");
      return [list.scrollHeight, list.clientHeight];`);
    assert(geometry[0] > geometry[1] * 1.5, `the list is not taller than its box: ${geometry}`);
    await press(driver, Key.TAB);
    await wait_until(async () => (await focused(driver)).tag === 'DIV', 'one Tab from Close dialog reaches the list');
    await wait_displayed(driver, list, 'the list');
    await press(driver, Key.PAGE_DOWN);
    const paged = await wait_for(scroll, (top) => top > 0, 'PageDown scrolls the list');
    await press(driver, Key.ARROW_DOWN);
    await wait_for(scroll, (top) => top > paged, 'ArrowDown scrolls on');
    await press(driver, Key.END);
    await wait_for(scroll, (top) => top >= geometry[0] - geometry[1] - 1, 'End scrolls to the end');
    await press(driver, Key.HOME);
    await wait_equal(scroll, 0, 'Home scrolls back to the top');
  }),
);

// Every new user's first path: the dialog's opener is gone with the home page when the scan starts.
for (const [opener, locator] of [
  ['Explore your space', named_button('Explore your space')],
  ['the This device card', By.xpath("//button[contains(@class, 'source-card')][.//*[normalize-space(.)='This device']]")],
]) {
  suite.test(`a scan started from ${opener} by keyboard leaves the focus in the explorer, where Tab goes on`, () =>
    with_program(binary, async ({ driver }) => {
      await press_on(driver, locator, opener);
      const start = await wait_displayed(driver, By.xpath("//button[normalize-space(.)='Start scanning']"), 'Start scanning');
      await wait_until(() => start.isEnabled(), 'the starting folder is filled in');
      await driver.executeScript('arguments[0].focus()', start);
      await press(driver, Key.ENTER);
      await wait_displayed(driver, By.css('.explorer'), 'the explorer');
      await wait_equal(async () => (await focused(driver)).tag, 'H1', 'the focus on the explorer\'s title');
      await press(driver, Key.TAB);
      const next = (await focused(driver)).name;
      assert(['Stop scan', 'Stopping…', 'Export JSON'].includes(next), `Tab from the title went to ${next}`);
    }),
  );
}

// The dialog covers its opener at once, so the second click of a double click lands on the backdrop.
suite.test('a double click on New scan leaves the focus in the dialog it opened', () =>
  with_program(binary, async ({ driver }) => {
    const button = await wait_displayed(driver, By.css('.new-scan'), 'the New scan button');
    await driver.actions().doubleClick(button).perform();
    await wait_displayed(driver, By.css('[role="dialog"].new-scan-modal'), 'the new-scan dialog');
    const now = await focused(driver);
    assert(now.inDialog, `the focus left the dialog: ${JSON.stringify(now)}`);
  }),
);

// A root of 300 files, enough for a batch commit before the held listing, and one folder whose listing is held: when
// it is let go its size puts it first, and the last row of the first page falls off.
function make_paged_tree(folder) {
  mkdirSync(join(folder, 'big'), { recursive: true });
  writeFileSync(join(folder, 'big', 'large.bin'), Buffer.alloc(2 * 1024 * 1024, 7));
  for (let index = 0; index < 300; index++) {
    writeFileSync(join(folder, `file-${String(index).padStart(3, '0')}.bin`), 'p'.repeat(1000 + index));
  }
}

suite.test('Close file details, a row that a poll takes off and a dismissed notice hand the focus on', () => {
  const held_root = join(make_scratch('kestova-focus-paged-'), 'Paged');
  make_paged_tree(held_root);
  const hold = hold_scan({ binary, root: held_root, at: [2] });
  return with_program(binary, async ({ driver }) => {
    await open_held_scan(driver, held_root, hold);
    await wait_click(driver, By.css('[aria-label="List view"]'), 'List view');
    const rows = () => driver.findElements(By.css('.item-list .name-button'));
    await wait_until(async () => (await rows()).length === 200, 'a full first page');

    // A file selected from its row, and the bar closed: the focus is back on the row.
    const first = (await rows())[0];
    const text_of = (element) => driver.executeScript('return arguments[0].textContent.trim()', element);
    const file = await text_of(first);
    await driver.executeScript('arguments[0].focus()', first);
    await press(driver, Key.ENTER);
    await press_on(driver, named_button('Close file details'), 'Close file details');
    await wait_until(async () => (await driver.findElements(named_button('Copy path'))).length === 0, 'the bar closes');
    await wait_equal(async () => (await focused(driver)).name, file, 'the focus back on the file\'s row');

    // The last row of the page, which the folder let go pushes off: the first row of the new page takes the focus.
    const last = (await rows()).at(-1);
    const falling = await text_of(last);
    await driver.executeScript('arguments[0].focus()', last);
    await hold.release(2);
    await wait_displayed(driver, By.xpath("//*[contains(@class, 'status-pill')][normalize-space(.)='Scan complete']"),
      'the scan completes');
    await wait_until(async () => !(await driver.executeScript(
      'return [...document.querySelectorAll(".item-name")].some((name) => name.textContent === arguments[0])', falling)),
    `${falling} has left the first page`);
    await wait_equal(async () => (await focused(driver)).name, 'big', 'the focus on the new first row');

    // The notice of Copy path (or its error, where the clipboard refuses) dismissed: the explorer's title takes it.
    await press_on(driver, By.xpath(`//button[contains(@class, 'name-button')][.//*[text()='${file}']]`), file);
    await press_on(driver, named_button('Copy path'), 'Copy path');
    const dismiss = await wait_for(async () => {
      const [found] = await driver.findElements(By.css('[aria-label="Dismiss notification"], [aria-label="Dismiss error"]'));
      return found;
    }, Boolean, 'the copy is told');
    await wait_equal(async () => (await focused(driver)).name, 'Copy path', 'the focus stays on Copy path');
    await driver.executeScript('arguments[0].focus()', dismiss);
    await press(driver, Key.ENTER);
    await wait_equal(async () => (await focused(driver)).tag, 'H1', 'the focus on the explorer\'s title');
  }, { env: hold.env });
});

suite.test('a folder opened by keyboard gives the focus to its first item, and one Tab goes to the next', () =>
  with_program(binary, async ({ driver }) => {
    await open_stored_scan(driver, root);

    // From the list: the first row of the new folder, then the next row.
    const music = await wait_displayed(driver, By.xpath(`//button[contains(@class, 'name-button')][.//*[text()='Music']]`),
      'the Music row');
    await driver.executeScript('arguments[0].focus()', music);
    await press(driver, Key.ENTER);
    await wait_until(async () => (await focused(driver)).name === 'music-0.bin', 'the focus on Music\'s first row');
    await press(driver, Key.TAB);
    await wait_equal(async () => (await focused(driver)).name, 'music-1.bin', 'one Tab goes to the next row');

    // From the treemap: back at the root by its breadcrumb, then the Photos tile; the first tile, then the next.
    await wait_click(driver, By.css('.breadcrumb-root'), 'Scan root');
    const photos = await wait_displayed(driver, By.css('[aria-label^="Open folder Photos,"]'), 'the Photos tile');
    await driver.executeScript('arguments[0].focus()', photos);
    await press(driver, Key.ENTER);
    await wait_until(async () => (await focused(driver)).name.startsWith('Select file photos-0.bin,'),
      'the focus on Photos\' first tile');
    await press(driver, Key.TAB);
    await wait_until(async () => (await focused(driver)).name.startsWith('Select file photos-1.bin,'),
      'one Tab goes to the next tile');
  }),
);

suite.test('Stop scan and Clear search pressed by keyboard hand the focus on when they go', () => {
  // The scan is held at its second listing until the test has pressed Stop scan.
  const held_root = join(make_scratch('kestova-focus-held-'), 'Held');
  make_tree(held_root);
  const hold = hold_scan({ binary, root: held_root, at: [2] });
  return with_program(binary, async ({ driver }) => {
    await open_held_scan(driver, held_root, hold);
    const stop = await wait_displayed(driver, By.xpath("//button[normalize-space(.)='Stop scan']"), 'Stop scan');
    await driver.executeScript('arguments[0].focus()', stop);
    await press(driver, Key.ENTER);
    await wait_until(async () => (await driver.findElements(By.css('.toast'))).length > 0, 'the stop was asked for');
    const after_press = (await focused(driver)).name;
    assert(['Stop scan', 'Stopping…'].includes(after_press), `the focus left the stop button: ${after_press}`);
    await hold.release(2);
    await wait_until(async () => (await driver.findElements(By.xpath("//button[normalize-space(.)='Stopping…']")))
      .length === 0, 'the stop button has gone with the scan');
    await wait_equal(async () => (await focused(driver)).name, 'Export JSON', 'the focus on Export JSON');

    const search = await wait_displayed(driver, By.css('[aria-label="Search names across this scan"]'), 'the search');
    await search.sendKeys('music');
    const clear = await wait_displayed(driver, By.css('[aria-label="Clear search"]'), 'Clear search');
    await driver.executeScript('arguments[0].focus()', clear);
    await press(driver, Key.ENTER);
    await wait_equal(async () => (await focused(driver)).name, 'Search names across this scan',
      'the focus back in the search box');
  }, { env: hold.env });
});

await suite.run();
