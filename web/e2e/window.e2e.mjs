// The desktop program in its real window: the page under its policy, the command bridge, the native
// dialogs, the single-instance hand-over, start-up failures, persistent page storage and closing.
//
//   node web/e2e/window.e2e.mjs PROGRAM      (inside xvfb-run and dbus-run-session)
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, mkdirSync, writeFileSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import {
  Suite, assert, assert_equal, call, make_profile, remove_profile, start_program, run_plain, answer_chooser, cancel_chooser,
  pss_kib, profile_env, make_scratch, wait_until, wait_for, with_program, page_storage_holds, process_alive, hold_scan,
  visible_window, hold_export,
} from './harness.mjs';

const binary = process.argv[2];
if (!binary) {
  console.error('usage: node web/e2e/window.e2e.mjs PROGRAM');
  process.exit(2);
}

// A small tree: a test that needs its scan running holds it (hold_scan).
function make_tree(root, folders = 4, files_per_folder = 25) {
  for (let f = 0; f < folders; f++) {
    const folder = join(root, `folder-${f}`);
    mkdirSync(folder, { recursive: true });
    for (let i = 0; i < files_per_folder; i++) writeFileSync(join(folder, `file-${i}.txt`), 'x');
  }
}

function visible_main_windows() {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Kestova$'], { encoding: 'utf8' })
      .trim().split('\n').filter(Boolean).length;
  } catch {
    return 0;
  }
}

// Only a window manager enforces a minimum size and turns wmctrl's request into a close; wait until it manages
// the screen, or the window may map before it does.
async function start_window_manager() {
  const window_manager = spawn('openbox', [], { stdio: 'ignore' });
  await wait_until(() => {
    try {
      execFileSync('wmctrl', ['-m'], { stdio: 'ignore' });
      return true;
    } catch {
      return false;
    }
  }, 'openbox manages the screen');
  return window_manager;
}

async function scan_status(driver, id) {
  const answer = await call(driver, 'get_scan', { scanId: id });
  assert(answer.ok, `get_scan failed: ${answer.error}`);
  return answer.value;
}

const suite = new Suite('window');
const tree_root = join(make_scratch('kestova-tree-'), 'tree');
make_tree(tree_root);

suite.test('the page loads under its policy: bundle, style sheet, image and bridge all allowed, inline script refused', () =>
  with_program(binary, async (program, profile) => {
    const { driver } = program;
    await wait_until(() => driver.executeScript(`
      const image = document.querySelector('img[src="/brand/kestova-mark.png"]');
      return document.getElementById("root").childElementCount > 0 && image !== null && image.complete;`),
    'the page is drawn and its brand mark loaded');
    const page = await driver.executeScript(`
      const image = document.querySelector('img[src="/brand/kestova-mark.png"]');
      const sheets = [...document.styleSheets].map((sheet) => sheet.cssRules.length);
      return {
        title: document.title,
        lang: document.documentElement.lang,
        sheets,
        image: image ? image.complete && image.naturalWidth : -1,
        bridge: typeof window.__KESTOVA_IPC__?.invoke,
        secure: window.isSecureContext,
        resources: performance.getEntriesByType('resource').map((r) => r.name),
      };`);
    assert_equal(page.title, 'Kestova · Tolvane', 'title');
    assert_equal(page.lang, 'en', 'lang');
    assert(page.sheets.length === 1 && page.sheets[0] > 0, `the one style sheet applies: ${page.sheets}`);
    assert(page.image === 256, `brand mark loads: ${page.image}`);
    assert_equal(page.bridge, 'function', 'bridge present');
    assert(page.secure === true, 'the asset scheme is a secure context');

    const refused = await driver.executeScript(`
      return new Promise((resolve) => {
        document.addEventListener('securitypolicyviolation', (e) => resolve(e.violatedDirective), { once: true });
        const script = document.createElement('script');
        script.textContent = 'window.__inlineRan = true';
        document.head.appendChild(script);
        setTimeout(() => resolve(window.__inlineRan ? 'ran' : 'no report'), 2000);
      });`);
    assert(String(refused).startsWith('script-src'), `an inline script is refused by the policy: ${refused}`);

    // WebKit reports no paint timing entries; the page's load event, after which it paints, stands for it.
    const loaded = await driver.executeScript(`
      const [navigation] = performance.getEntriesByType('navigation');
      return navigation ? performance.timeOrigin + navigation.loadEventEnd : null;`);
    if (loaded) console.log(`     start to page loaded: ${Math.round(loaded - program.started_at)} ms`);
    console.log(`     memory: ${Math.round(pss_kib(program.pids()) / 1024)} MiB PSS in ${program.pids().length} processes`);
  }),
);

suite.test('the bridge answers the commands and refuses what the window may not call', () =>
  with_program(binary, async (program, profile) => {
    const { driver } = program;
    assert_equal(await call(driver, 'list_scans'), { ok: true, value: [] }, 'list_scans');
    assert_equal(await call(driver, 'default_root'), { ok: true, value: profile.home }, 'default_root');
    const bad = await call(driver, 'browse', { scanId: 'x', nodeId: '0' });
    assert(!bad.ok && typeof bad.error === 'string' && bad.error.includes('nodeId') && !bad.error.startsWith('"'),
      `a bad argument rejects with the plain text: ${JSON.stringify(bad)}`);
    const missing = await call(driver, 'get_scan', { scanId: 'no-such-scan' });
    assert(!missing.ok && typeof missing.error === 'string', 'an unknown scan rejects with text');
    const message = await call(driver, 'plugin:dialog|message', { message: 'hi' });
    assert(!message.ok && message.error.includes('plugin:dialog|message'), `message dialog refused: ${message.error}`);
    const unknown = await call(driver, 'get_scans');
    assert(!unknown.ok && unknown.error.includes('get_scans'), `unknown name: ${unknown.error}`);
    assert_equal(await call(driver, 'cancel_scan', { scanId: 'none' }), { ok: true, value: null }, 'cancel_scan');
  }),
);

suite.test('a real folder chooser answers the typed folder, repeated slashes made one; a cancelled save chooser answers null', () =>
  with_program(binary, async (program, profile) => {
    const { driver } = program;
    // GTK keeps a typed leading "//"; the answer does not.
    for (const typed of [tree_root, `/${tree_root}`]) {
      const chosen = call(driver, 'plugin:dialog|open', { options: { directory: true, multiple: false, title: 'Choose the test folder' } });
      await answer_chooser('Choose the test folder', typed);
      assert_equal(await chosen, { ok: true, value: tree_root }, `open dialog, typed ${typed}`);
    }

    const saved = call(driver, 'plugin:dialog|save', { options: { title: 'Save the test report', defaultPath: 'r.json', filters: [{ name: 'JSON', extensions: ['json'] }] } });
    await answer_chooser('Save the test report', `/${join(profile.root, 'report.json')}`, { save: true });
    assert_equal(await saved, { ok: true, value: join(profile.root, 'report.json') }, 'save dialog');

    const cancelled = call(driver, 'plugin:dialog|save', { options: { title: 'Cancel this one', defaultPath: 'r.json' } });
    await cancel_chooser('Cancel this one');
    assert_equal(await cancelled, { ok: true, value: null }, 'cancelled save dialog');
  }),
);

suite.test('a second start hands over and exits 0, leaving one window and the running scan alone', () => {
  // Held when it opens its 2nd listing, until the second start is over.
  const hold = hold_scan({ binary, root: tree_root, at: [2] });
  return with_program(binary, async (program, profile) => {
    const { driver } = program;
    const started = await call(driver, 'start_scan', { request: { kind: 'local', root: tree_root } });
    assert(started.ok, `start_scan: ${started.error}`);
    await wait_until(() => hold.reached(2), 'the scan is held running');
    const second = await run_plain(binary, profile, { args: ['--anything'] });
    assert_equal(second.code, 0, `second start exit code (stderr: ${second.stderr})`);
    const during = await scan_status(driver, started.value.id);
    assert_equal([during.status, during.error], ['scanning', null], 'the running scan after the second start');
    assert_equal(visible_main_windows(), 1, 'windows titled Kestova');
    await hold.release(2);
    await wait_until(async () => (await scan_status(driver, started.value.id)).status !== 'scanning', 'the scan ends');
    assert_equal((await scan_status(driver, started.value.id)).status, 'completed', 'the scan completes');
  }, { env: hold.env });
});

// What the dialog shows, read as a person would copy it: its message label selected (shift+Tab from the Close
// button, then ctrl+a) lands in the primary selection.
function primary_selection() {
  try {
    return execFileSync('xclip', ['-o', '-selection', 'primary'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  } catch {
    return '';
  }
}

const STARTUP_FAILURE_TITLE = '^Kestova could not start$';

// Each start fails in the set-up hook; the dialog names the path and what is wrong until it is closed by the key.
const startup_failures = [
  {
    name: 'a data folder that others can write',
    make: (root) => { const folder = join(root, 'open'); mkdirSync(folder, { mode: 0o777 }); chmodSync(folder, 0o777); return folder; },
    says: 'can be written by other users', path: (folder) => folder, close: 'Return',
  },
  {
    name: 'scans.db a folder',
    make: (root) => { const folder = join(root, 'db-folder'); mkdirSync(join(folder, 'scans.db'), { recursive: true, mode: 0o700 }); chmodSync(folder, 0o700); return folder; },
    says: 'is a folder', path: (folder) => join(folder, 'scans.db'), close: 'Escape',
  },
  {
    name: 'a data folder that is a file',
    make: (root) => { const file = join(root, 'not-a-folder'); writeFileSync(file, 'x'); return file; },
    says: 'cannot be created', path: (file) => file, close: 'Return',
  },
];

suite.test('a failing start shows its message in a dialog and ends with exit code 101 once it is closed', async () => {
  for (const failure of startup_failures) {
    const profile = make_profile();
    try {
      const data_folder = failure.make(profile.root);
      // The bound is for a start that hangs; the dialog waits for the test's key.
      const ended = run_plain(binary, profile, { env: { KESTOVA_DATA_DIR: data_folder }, timeout_ms: 180000 });
      const dialog = await wait_until(() => visible_window(STARTUP_FAILURE_TITLE), `${failure.name}: the dialog is shown`);
      assert(!visible_window('^Kestova$'), `${failure.name}: the main window is hidden behind the dialog`);
      // A later start hands over to nothing: the hidden window, whose every command would fail, stays hidden.
      const later = await run_plain(binary, profile, { env: { KESTOVA_DATA_DIR: data_folder } });
      assert_equal(later.code, 0, `${failure.name}: a later start's exit code (stderr: ${later.stderr})`);
      assert(!visible_window('^Kestova$'), `${failure.name}: a later start shows no main window`);
      // Keys are sent again on every try: one that reached the dialog before it took the focus is lost.
      const message = await wait_until(() => {
        execFileSync('xdotool', ['windowfocus', '--sync', dialog]);
        execFileSync('xdotool', ['key', 'shift+Tab', 'ctrl+a']);
        const text = primary_selection();
        return text.startsWith('Failed to setup app: ') && text.includes(failure.path(data_folder)) && text;
      }, `${failure.name}: the dialog's message can be selected`);
      assert(message.includes(failure.path(data_folder)) && message.includes(failure.says), `${failure.name}: ${message}`);
      execFileSync('xdotool', ['key', failure.close]);
      const result = await ended;
      assert_equal(result.code, 101, `${failure.name}: exit code`);
      assert_equal(result.stderr.trim(), message, `${failure.name}: standard error`);
    } finally {
      remove_profile(profile);
    }
  }
});

suite.test('without a display a failing start prints its line and ends with exit code 101, with no dialog', async () => {
  const profile = make_profile();
  try {
    writeFileSync(join(profile.root, 'not-a-folder'), 'x');
    const result = await run_plain(binary, profile, {
      env: { KESTOVA_DATA_DIR: join(profile.root, 'not-a-folder'), DISPLAY: '', WAYLAND_DISPLAY: '' },
    });
    assert_equal(result.code, 101, 'exit code');
    assert_equal(result.stderr.trim(), 'Kestova could not start: cannot open display: neither DISPLAY nor WAYLAND_DISPLAY is set',
      'standard error');
    assert(!visible_window(STARTUP_FAILURE_TITLE), 'no dialog is shown');
  } finally {
    remove_profile(profile);
  }
});

// A store closed cleanly, then its disk filled to the last byte: the window still opens on it, read-only, and
// shows the stored scan; a new scan is refused with a message that the disk is full.
suite.test('on a completely full disk the window opens its stored scans and refuses a new one', async () => {
  if (process.getuid() !== 0) {
    console.log('     skipped: mounting a small tmpfs for a full disk needs root');
    return;
  }
  const profile = make_profile();
  mkdirSync(profile.data, { mode: 0o700 });
  execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=4m,mode=0700', 'tmpfs', profile.data]);
  let program;
  try {
    const cmd = join(binary, '..', 'tools', 'kestova-cmd');
    const request = JSON.stringify({ request: { kind: 'local', root: tree_root } });
    execFileSync(cmd, ['--wait', 'start_scan', request], { env: profile_env(profile), encoding: 'utf8' });
    execFileSync('sh', ['-c', 'dd if=/dev/zero of="$1/filler" bs=4k 2>/dev/null; true', 'fill', profile.data]);
    program = await start_program({ binary, profile });
    const listed = await call(program.driver, 'list_scans');
    assert(listed.ok && listed.value.length === 1 && listed.value[0].status === 'completed', JSON.stringify(listed));
    await wait_until(async () => (await program.driver.executeScript('return document.body.innerText')).includes(tree_root),
      'the stored scan is shown with its folder');
    const refused = await call(program.driver, 'start_scan', JSON.parse(request));
    assert_equal(refused.error, 'The disk is full, so Kestova opened your scans read-only and cannot store a new scan. '
      + 'Free some space, then start Kestova again to scan.', 'the new scan is refused');
    assert(!readdirSync(profile.data).some((name) => name.startsWith('scans.db-')), 'no -wal or -shm on the full disk');
  } finally {
    if (program) await program.stop();
    execFileSync('umount', [profile.data]);
    remove_profile(profile);
  }
});

suite.test('a value in local storage is there after a restart', async () => {
  const profile = make_profile();
  let program = await start_program({ binary, profile });
  try {
    await program.driver.executeScript("localStorage.setItem('kestova-e2e', 'kept')");
    // The web view hands the value to its storage process, which writes it a moment later; the program ends at
    // once when its window closes, so the restart waits until the value is on disk.
    await wait_until(() => page_storage_holds(profile.home, 'kestova-e2e'), 'the value reaches the page storage on disk');
  } finally {
    await program.stop();
  }
  program = await start_program({ binary, profile });
  try {
    assert_equal(await program.driver.executeScript("return localStorage.getItem('kestova-e2e')"), 'kept', 'stored value');
  } finally {
    await program.stop();
    remove_profile(profile);
  }
});

suite.test('the window opens at 1280 × 850 in the middle of the screen and keeps its 820 × 600 minimum', async () => {
  const profile = make_profile();
  const window_manager = await start_window_manager();
  const program = await start_program({ binary, profile });
  try {
    const id = await wait_until(() => {
      try {
        return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Kestova$'], { encoding: 'utf8' }).trim();
      } catch {
        return '';
      }
    }, 'the window is mapped');
    const geometry = () => {
      const text = execFileSync('xdotool', ['getwindowgeometry', '--shell', id], { encoding: 'utf8' });
      return Object.fromEntries(text.trim().split('\n').map((line) => line.split('=')).map(([k, v]) => [k, Number(v)]));
    };
    const centred = ({ X, Y, WIDTH, HEIGHT }) =>
      WIDTH === 1280 && HEIGHT === 850 && Math.abs(X + WIDTH / 2 - 960) <= 40 && Math.abs(Y + HEIGHT / 2 - 540) <= 40;
    await wait_for(geometry, centred, 'the window opens at 1280 × 850 in the middle of the screen');
    execFileSync('xdotool', ['windowsize', '--sync', id, '500', '400']);
    // The manager answers the request with the smallest size it allows; wait for that answer, not for a time.
    await wait_for(geometry, ({ WIDTH, HEIGHT }) => WIDTH >= 820 && HEIGHT >= 600 && (WIDTH < 1280 || HEIGHT < 850),
      'the window shrinks no further than 820 × 600');
  } finally {
    await program.stop();
    window_manager.kill('SIGKILL');
    remove_profile(profile);
  }
});

suite.test('closing the window cancels the running scan and ends the process at once', async () => {
  const profile = make_profile();
  // A window manager turns wmctrl's request into the close request that a person's click makes.
  const window_manager = await start_window_manager();
  // Held when it opens its 2nd listing and never released: the close must end it.
  const hold = hold_scan({ binary, root: tree_root, at: [2] });
  const program = await start_program({ binary, profile, env: hold.env });
  try {
    const pid = program.program_pid();
    const started = await call(program.driver, 'start_scan', { request: { kind: 'local', root: tree_root } });
    assert(started.ok, `start_scan: ${started.error}`);
    await wait_until(() => hold.reached(2), 'the scan is held running');
    const closed_at = Date.now();
    execFileSync('wmctrl', ['-c', 'Kestova']);
    await wait_until(() => !process_alive(pid), 'the process ends after the close', 5000);
    console.log(`     closed in ${Date.now() - closed_at} ms`);
    const cmd = join(binary, '..', 'tools', 'kestova-cmd');
    const listed = JSON.parse(execFileSync(cmd, ['list_scans', '{}'], { env: profile_env(profile), encoding: 'utf8' }));
    const status = listed.value.find((scan) => scan.id === started.value.id)?.status;
    assert(status === 'failed' || status === 'cancelled', `the scan was cut short, not finished: ${status}`);
  } finally {
    await program.stop();
    window_manager.kill('SIGKILL');
    remove_profile(profile);
  }
});

// The export is held at its last step, the forcing of its temporary report to disk, and never let go: the close
// must not leave that hidden file in the user's folder, and the report that was there stays as it was.
suite.test('closing the window during an export leaves no temporary report beside the old one', async () => {
  const profile = make_profile();
  const window_manager = await start_window_manager();
  const reports = make_scratch('kestova-reports-');
  const report = join(reports, 'report.json');
  writeFileSync(report, 'the old report');
  const hold = hold_export({ binary, folder: reports });
  const program = await start_program({ binary, profile, env: hold.env });
  try {
    const pid = program.program_pid();
    const started = await call(program.driver, 'start_scan', { request: { kind: 'local', root: tree_root } });
    assert(started.ok, `start_scan: ${started.error}`);
    await wait_for(async () => (await call(program.driver, 'get_scan', { scanId: started.value.id })).value?.status,
      (status) => status === 'completed', 'the scan has completed');
    // Not waited for: its answer never comes.
    await program.driver.executeScript(
      'window.__KESTOVA_IPC__.invoke("export_scan", arguments[0]).catch(() => {});',
      { scanId: started.value.id, path: report });
    await wait_until(hold.reached, 'the export is held at its forcing to disk');
    assert_equal(readdirSync(reports).length, 2, 'the report and the temporary report are both there');
    execFileSync('wmctrl', ['-c', 'Kestova']);
    await wait_until(() => !process_alive(pid), 'the process ends after the close', 10000);
    assert_equal(readdirSync(reports), ['report.json'], 'what the folder holds after the close');
    assert_equal(readFileSync(report, 'utf8'), 'the old report', 'the old report');
  } finally {
    await program.stop();
    window_manager.kill('SIGKILL');
    remove_profile(profile);
  }
});

// WM_CLASS of the visible main window as [instance, class]; throws while there is none.
function main_window_class() {
  const id = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Kestova$'], { encoding: 'utf8' }).trim().split('\n')[0];
  const text = execFileSync('xprop', ['-id', id, 'WM_CLASS'], { encoding: 'utf8' });
  return [...text.matchAll(/"([^"]*)"/g)].map((match) => match[1]);
}

suite.test('the window carries the class that the desktop entry names, so the desktop knows it as Kestova', async () => {
  const entry = readFileSync(new URL('../../app/desktop/com.tolvane.kestova.desktop.in', import.meta.url), 'utf8');
  const startup_class = /^StartupWMClass=(.+)$/m.exec(entry)?.[1];
  assert(startup_class, 'the desktop entry names a StartupWMClass');
  const profile = make_profile();
  const program = await start_program({ binary, profile });
  try {
    const found = await wait_for(main_window_class, (names) => names.length > 0, 'the main window is mapped with a class');
    assert_equal(found, [startup_class, startup_class], 'WM_CLASS instance and class');
  } finally {
    await program.stop();
    remove_profile(profile);
  }
});

await suite.run();
