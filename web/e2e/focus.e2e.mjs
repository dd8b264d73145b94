// The keyboard focus in the real window: it stays inside the issues dialog while "Show more issues" loads and
// after it has gone; an opened folder hands it to its first item, from which one Tab goes to the next; and the
// controls that go once pressed ("Stop scan", "Clear search") hand it on, never to the page body.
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
  return {
    name: element?.getAttribute('aria-label') ?? element?.textContent?.trim() ?? '',
    tag: element?.tagName ?? '',
    inDialog: element?.closest('[role="dialog"]') !== null,
  };`);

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

    // Forwards and backwards, every Tab lands on a control of the dialog.
    const seen = [];
    for (const keys of [[Key.TAB], [Key.TAB], [Key.SHIFT, Key.TAB], [Key.SHIFT, Key.TAB], [Key.SHIFT, Key.TAB]]) {
      await press(driver, keys.length === 1 ? keys[0] : Key.chord(...keys));
      const now = await focused(driver);
      assert(now.inDialog && now.tag === 'BUTTON', `a Tab left the dialog's controls: ${JSON.stringify(now)}`);
      seen.push(now.name);
    }
    assert(seen[0] === 'Close dialog', `the first Tab after the button went enters at the first control: ${seen}`);
  }),
);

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
    const started = await call(driver, 'start_scan', { request: { kind: 'local', root: held_root } });
    assert(started.ok, `start_scan failed: ${started.error}`);
    await wait_until(() => hold.reached(2), 'the scan is held');
    await driver.navigate().refresh();
    await click_until_shown(driver, By.css(`.recent-item[title="${held_root}"]`), By.css('.explorer'), 'the explorer');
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
