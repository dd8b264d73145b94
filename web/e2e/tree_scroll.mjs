// The folder tree draws only the lines in and near its scrolled view: a line far down a long folder is found by
// scrolling to it, as a person does.
import { wait_until } from './harness.mjs';

// Scrolls the tree down from its top, a view at a time, until an item named `label` is drawn; then centres it.
const REVEAL = `
  const [label, done] = arguments;
  const scroll = document.querySelector('.tree-scroll');
  const drawn = () => [...document.querySelectorAll('[role=tree] [role=treeitem]')]
    .find((item) => item.getAttribute('aria-label') === label);
  if (scroll === null) return done(false);
  let step = 0;
  const look = () => {
    const item = drawn();
    if (item !== undefined) {
      item.scrollIntoView({ block: 'center' });
      return done(true);
    }
    if (step++ >= 400 || scroll.scrollTop + scroll.clientHeight >= scroll.scrollHeight) return done(false);
    scroll.scrollTop += scroll.clientHeight;
    requestAnimationFrame(() => requestAnimationFrame(look));
  };
  if (step === 0 && drawn() === undefined) scroll.scrollTop = 0;
  look();`;

export function reveal_in_tree(driver, label, message = `the tree item ${label}`) {
  return wait_until(() => driver.executeAsyncScript(REVEAL, label), message);
}
