// Finding and driving the page's controls the way a person names them: roles, labels and texts.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { WAIT_MS, take_screenshot, wait_equal, wait_for, wait_until } from '../harness.mjs';

function xpath_text(text) {
  if (!text.includes("'")) return `'${text}'`;
  return `concat('${text.split("'").join(`', "'", '`)}')`;
}

export function page_of(driver) {
  // Looked for afresh at every poll, so an element that React replaces meanwhile is only "not yet".
  const find = (xpath, timeout = WAIT_MS) => wait_for(async () => {
    const [element] = await driver.findElements(By.xpath(xpath));
    if (element === undefined) return 'nothing there';
    return (await element.isDisplayed()) ? element : 'there, not displayed';
  }, (found) => typeof found !== 'string', `displayed: ${xpath}`, timeout);
  const dialog = (name) => `//*[@role='dialog'][.//h2[normalize-space(.)=${xpath_text(name)}]]`;
  const button_xpath = (name, scope = '') =>
    `${scope}//button[normalize-space(.)=${xpath_text(name)} or @aria-label=${xpath_text(name)}]`;
  // A field named by its label: the label's text, or its first words when a note follows them.
  const field_xpath = (label, scope = '') =>
    `${scope}//*[@id=${scope}//label[starts-with(normalize-space(.), ${xpath_text(label)})]/@for]`;

  return {
    driver,
    find,
    dialog,
    button: (name, scope) => find(button_xpath(name, scope)),
    tab: (name) => find(`//*[@role='tab'][normalize-space(.)=${xpath_text(name)}]`),
    field: (label, scope) => find(field_xpath(label, scope)),
    text: (text, scope = '') => find(`${scope}//*[normalize-space(text())=${xpath_text(text)}]`),
    async type_into(label, value, scope) {
      const input = await find(field_xpath(label, scope));
      await input.click();
      // Select and delete first: the page's fields are controlled, so they must see real key presses.
      await input.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
      if (value !== '') await input.sendKeys(value);
      return input;
    },
    async value_of(label, scope) {
      return (await find(field_xpath(label, scope))).getAttribute('value');
    },
    wait_until,
    wait_equal,
    gone: (xpath, timeout = WAIT_MS) =>
      wait_until(async () => (await driver.findElements(By.xpath(xpath))).length === 0, `still there: ${xpath}`, timeout),
    // Screenshots for a person to look at, only when asked for (KESTOVA_E2E_SHOTS=folder).
    async screenshot(name) {
      const folder = process.env.KESTOVA_E2E_SHOTS;
      if (!folder) return;
      writeFileSync(join(folder, `${name}.png`), await take_screenshot(driver), 'base64');
    },
  };
}
