// A file (not folder) chooser: a typed name that is the start of another name there (a key beside its .pub)
// opens GTK's completion list, which takes the first Return for itself. While the chooser stays open, Return is
// pressed again, as a person would.
import { execFileSync } from 'node:child_process';
import { type_into_chooser, visible_window, window_closes } from '../harness.mjs';

export async function choose_file(title, path) {
  await type_into_chooser(title, path);
  for (let attempt = 0; attempt < 3; attempt++) {
    if (await window_closes(title, 1500)) return;
    const window_id = visible_window(title);
    try {
      execFileSync('xdotool', ['windowfocus', '--sync', window_id], { stdio: 'ignore' });
      execFileSync('xdotool', ['key', 'Return'], { stdio: 'ignore' });
    } catch {
      // It closed between the look and the key press.
    }
  }
  if (!(await window_closes(title, 10000))) throw new Error(`the chooser ${title} is still open`);
}
