// A file (not folder) chooser: a typed name that is the start of another name there (a key beside its .pub)
// opens GTK's completion list, which takes the first Return for itself. While the chooser stays open, Return is
// pressed again, as a person would.
import { execFileSync } from 'node:child_process';
import { answer_chooser, wait_until } from '../harness.mjs';

function visible_window(title) {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', title], { encoding: 'utf8' }).trim()
      .split('\n')[0];
  } catch {
    return '';
  }
}

const closes = (title, timeout_ms) => wait_until(() => !visible_window(title), `the chooser ${title} closes`, timeout_ms)
  .then(() => true, () => false);

export async function choose_file(title, path) {
  await answer_chooser(title, path);
  for (let attempt = 0; attempt < 3; attempt++) {
    if (await closes(title, 1500)) return;
    const window_id = visible_window(title);
    try {
      execFileSync('xdotool', ['windowfocus', '--sync', window_id], { stdio: 'ignore' });
      execFileSync('xdotool', ['key', 'Return'], { stdio: 'ignore' });
    } catch {
      // It closed between the look and the key press.
    }
  }
  if (!(await closes(title, 10000))) throw new Error(`the chooser ${title} is still open`);
}
