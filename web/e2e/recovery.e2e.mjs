// The window when its web process dies: the page comes back by itself under a notice, never a frozen frame; and
// the page is painted without the GL painting threads that, on software GL, crash that process now and then.
// The program runs as a person starts it: WebDriver ends its session when the page's process dies, so the
// suite reads what the window shows from the screen (xwd) and presses as a person would (xdotool).
//
//   node web/e2e/recovery.e2e.mjs PROGRAM      (inside xvfb-run and dbus-run-session)
import { execFileSync, spawn } from 'node:child_process';
import {
  Suite, assert, children_of, end_processes, make_profile, process_alive, profile_env, remove_profile, thread_names,
  visible_window, wait_for, wait_until, web_processes,
} from './harness.mjs';
import { NEW_SCAN_BUTTON, is_button_blue, same_colour, window_picture } from './screen.mjs';

const binary = process.argv[2];
if (!binary) {
  console.error('usage: node web/e2e/recovery.e2e.mjs PROGRAM');
  process.exit(2);
}

// The first row at or below the page's own place of the button where its blue shows (a notice moves it down).
function new_scan_row(picture) {
  for (let y = NEW_SCAN_BUTTON.y; y < Math.min(picture.height, NEW_SCAN_BUTTON.y + 200); y++) {
    if (is_button_blue(picture.at(NEW_SCAN_BUTTON.x, y))) return y;
  }
  return undefined;
}

// Opens the New scan dialog as a person does, and waits until its backdrop covers the button.
async function open_new_scan_dialog(window_id) {
  const { x, y } = NEW_SCAN_BUTTON;
  execFileSync('xdotool', ['mousemove', '--window', window_id, String(x), String(y), 'click', '1']);
  await wait_until(() => !is_button_blue(window_picture(window_id).at(x, y)), 'the New scan dialog over the page');
}

async function with_plain_program(body) {
  const profile = make_profile('kestova-recovery-');
  const child = spawn(binary, [], { env: profile_env(profile), stdio: 'ignore' });
  try {
    return await body(child.pid);
  } finally {
    await end_processes([child.pid, ...children_of(child.pid)]);
    remove_profile(profile);
  }
}

const suite = new Suite('recovery');

suite.test('a killed web process is replaced: the page is drawn anew, in its first state, under a notice', () =>
  with_plain_program(async (pid) => {
    const window_id = await wait_for(() => visible_window('^Kestova$'), Boolean, 'the main window');
    await wait_until(() => is_button_blue(window_picture(window_id).at(NEW_SCAN_BUTTON.x, NEW_SCAN_BUTTON.y)),
      'the home page with its New scan button');
    const top_of_page = window_picture(window_id).at(640, 4);
    // A dialog that only this page's state holds: a frame kept from before the death would still show it.
    await open_new_scan_dialog(window_id);

    const [killed] = await wait_for(() => web_processes(pid), (pids) => pids.length === 1, 'one web process');
    process.kill(killed, 'SIGKILL');
    await wait_until(() => !process_alive(killed), 'the killed web process has ended');

    await wait_for(() => web_processes(pid), (pids) => pids.length === 1 && pids[0] !== killed, 'a new web process');
    const row = await wait_for(() => new_scan_row(window_picture(window_id)), (found) => found !== undefined,
      'the reloaded home page, without the dialog');
    assert(row > NEW_SCAN_BUTTON.y, `the page moved down under a notice (the button's blue starts at row ${row})`);
    assert(!same_colour(window_picture(window_id).at(640, 4), top_of_page), 'a notice across the top of the window');
  }));

// Software GL's painting threads crash the page's process now and then (a "SkiaGPUWorker ... segfault" in the
// kernel's log). Only a composited page is painted through such threads, and the page is never composited, not even
// with a dialog open over it, so its process has none.
suite.test('the page is painted without GL painting threads, whose crashes take the page down', () =>
  with_plain_program(async (pid) => {
    const window_id = await wait_for(() => visible_window('^Kestova$'), Boolean, 'the main window');
    await wait_until(() => is_button_blue(window_picture(window_id).at(NEW_SCAN_BUTTON.x, NEW_SCAN_BUTTON.y)),
      'the home page, painted');
    await open_new_scan_dialog(window_id);
    const [web] = await wait_for(() => web_processes(pid), (pids) => pids.length === 1, 'one web process');
    const painters = thread_names(web).filter((name) => name.startsWith('Skia'));
    assert(painters.length === 0, `painting threads in the web process: ${painters.join(', ')}`);
  }));

await suite.run();
