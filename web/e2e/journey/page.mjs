// The window as a person sees it: controls found by their names, roles and texts, never by private classes
// where a name exists.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { take_screenshot, wait_for } from '../harness.mjs';
import { page_of } from '../scans/page.mjs';

export function quoted(text) {
  if (!text.includes("'")) return `'${text}'`;
  return `concat('${text.split("'").join(`', "'", '`)}')`;
}

export const xpaths = {
  // A button named by its label, its own text, or the text beside its icon and key hint.
  button: (name) => `//button[@aria-label=${quoted(name)} or normalize-space(.)=${quoted(name)}`
    + ` or .//*[normalize-space(text())=${quoted(name)}] or normalize-space(text())=${quoted(name)}]`,
  text: (text) => `//*[normalize-space(text())=${quoted(text)}]`,
  treeitem: (name) => `//*[@role='tree']//*[@role='treeitem'][@aria-label=${quoted(name)}]`,
  dialog: (title) => `//*[@role='dialog'][.//h2[normalize-space(.)=${quoted(title)}]]`,
  pill: (text) => `//*[contains(concat(' ', @class, ' '), ' status-pill ')][normalize-space(.)=${quoted(text)}]`,
};

// Clicks the element once it stays where it is: views fade and slide in, and a map lays itself out again when the
// space around it changes; a click computed while it moves lands on whatever is there next. The element is looked
// for afresh at every poll, so one that React replaces meanwhile only delays the click.
function click_settled(driver, xpath) {
  let before = null;
  return wait_for(async () => {
    const [element] = await driver.findElements(By.xpath(xpath));
    if (element === undefined || !(await element.isDisplayed())) {
      before = null;
      return false;
    }
    const now = JSON.stringify(await element.getRect());
    const still = now === before;
    before = now;
    if (!still) {
      await new Promise((resolve) => setTimeout(resolve, 150));
      return false;
    }
    await element.click();
    return true;
  }, Boolean, `displayed, still and clicked: ${xpath}`);
}

export function window_of(driver) {
  const page = page_of(driver);
  const script = (body, ...args) => driver.executeScript(body, ...args);

  return {
    driver,
    find: page.find,
    wait_until: page.wait_until,
    wait_equal: page.wait_equal,
    gone: page.gone,
    script,
    click: (xpath) => click_settled(driver, xpath),
    // Keys go to whatever holds the focus, as a person's typing does.
    press: (...keys) => driver.actions().sendKeys(...keys).perform(),
    async type_at(xpath, value) {
      const input = await page.find(xpath);
      await input.click();
      // The page's fields are controlled: they must see real key presses.
      await input.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
      if (value !== '') await input.sendKeys(value);
    },
    // The tree's rows in display order, by their accessible names.
    tree_rows: () => script(
      "return [...document.querySelectorAll('[role=tree] [role=treeitem]')].map((row) => row.getAttribute('aria-label'))"),
    focused_row: () => script("return document.activeElement?.getAttribute('role') === 'treeitem' ? "
      + "document.activeElement.getAttribute('aria-label') : null"),
    theme: () => script("return document.documentElement.getAttribute('data-theme')"),
    // Screenshots for a person to look at, only when asked for (KESTOVA_E2E_SHOTS=folder): without the notice
    // over the rows, once the colour transitions have ended.
    async screenshot(name) {
      const folder = process.env.KESTOVA_E2E_SHOTS;
      if (!folder) return;
      // Waited out rather than dismissed, so that the focus stays where the person left it.
      const notice = By.xpath("//*[@role='status'][.//button[@aria-label='Dismiss notification']]");
      await driver.wait(async () => (await driver.findElements(notice)).length === 0, 7000).catch(() => {});
      await driver.sleep(500);
      writeFileSync(join(folder, `${name}.png`), await take_screenshot(driver), 'base64');
    },
  };
}
