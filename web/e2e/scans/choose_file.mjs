// A file (not folder) chooser: a typed name that is the start of another name there (a key beside its .pub)
// opens GTK's completion list, which takes the first Return for itself. Return is pressed again, as a person
// would, while the chooser is still showing.
import { execFileSync } from 'node:child_process';
import { answer_chooser } from '../harness.mjs';

function visible_window(title) {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', title], { encoding: 'utf8' }).trim()
      .split('\n')[0];
  } catch {
    return '';
  }
}

export async function choose_file(title, path) {
  await answer_chooser(title, path);
  for (let attempt = 0; attempt < 3; attempt++) {
    await new Promise((r) => setTimeout(r, 500));
    const window_id = visible_window(title);
    if (!window_id) return;
    execFileSync('xdotool', ['windowfocus', '--sync', window_id]);
    execFileSync('xdotool', ['key', 'Return']);
  }
  throw new Error(`the chooser ${title} is still open`);
}
