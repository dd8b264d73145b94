// Starts the real program under WebKitWebDriver for the window suites, and stops everything it started by
// PID. Run a suite with `bash web/e2e/run_suite.sh web/e2e/X.e2e.mjs PROGRAM` (its own X server and session bus).
//
//   const program = await start_program({ binary, profile });   // profile: from make_profile()
//   program.driver            selenium-webdriver WebDriver on the window `main`
//   program.output()          what the program has written to stdout and stderr so far
//   program.pids()            the program's process and its children (web, network processes)
//   await program.stop()      ends the session (closes the window), the driver, and anything left
//   await call(driver, name, args)   invokes a command through the page's bridge: {ok, value} or {ok:false, error}
//   const suite = new Suite('window'); suite.test(name, fn); await suite.run()  → prints "N passed, N failed"
//   await wait_until(check, message)           polls, bounded, until check() holds (for the state a person would see)
//   await wait_equal(read, expected, message)  polls, bounded, until read() gives expected
//   await wait_displayed(driver, locator, message)   the element, once it is there and displayed
//   await wait_click(driver, locator, message)       clicks the element once it is there, displayed and enabled
//   const hold = hold_scan({ binary, root, at: [5, 8] })   a local scan of root held at its 5th and 8th listing:
//       start_program({ ..., env: hold.env }), then `await hold.release(5)` where the test lets it go on
//   suite.before_each(fn)                      runs fn before every test (a shared window's reset)
//
// Reads of the page go through the wait helpers: an element that React has just replaced answers
// StaleElementReferenceError, which they count as "not yet". A failed test prints what each program it used wrote
// while it ran. A wait that fails on an error names its kind, and a click that something covers says what.
//
// A held scan: the walk lists every folder through fdopendir; the library web/e2e/hold (built beside the program,
// preloaded with LD_PRELOAD, never linked into it) counts those listings below the scan's root and keeps the
// chosen ones waiting until the test releases them, or for three minutes at the most. So a test sees a scan
// running for exactly as long as it needs, whatever the machine's speed, and then lets it go or stops it. Each
// program start counts afresh; a hold that the test released lets later listings through.
//
// Every folder made here (make_scratch, make_profile) and every program started is removed or stopped when the
// suite's process ends, whichever way it ends short of SIGKILL.
import { spawn, execFileSync } from 'node:child_process';
import {
  existsSync, mkdtempSync, mkdirSync, realpathSync, rmSync, readFileSync, readdirSync, writeFileSync,
} from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { Builder, Capabilities, until, By } from 'selenium-webdriver';

export { By, until };

export const PAGE_URL = 'kestova://localhost/index.html';

// Generous: the suites share busy machines, and every wait ends as soon as its condition holds.
export const WAIT_MS = 30000;
// A start takes seconds on a busy machine; one that never comes fails after this.
const START_MS = 60000;

const scratch_folders = new Set();
// For each program still running: the processes it is made of, as last seen.
const running_programs = new Set();
// Every program started, for what it printed: a failed test shows the part written while it ran.
const started_programs = [];

function kill_quietly(pid) {
  try {
    process.kill(pid, 'SIGKILL');
  } catch {
    // already gone
  }
}

process.on('exit', () => {
  for (const program of running_programs) program.forEach(kill_quietly);
  for (const folder of scratch_folders) rmSync(folder, { recursive: true, force: true });
});
// A suite stopped from outside still leaves nothing behind: the exit handler above runs.
for (const [signal, code] of [['SIGINT', 130], ['SIGTERM', 143], ['SIGHUP', 129]]) {
  process.on(signal, () => process.exit(code));
}

// A fresh folder in the temporary folder, removed when the suite ends if not before.
export function make_scratch(prefix) {
  const folder = mkdtempSync(join(tmpdir(), prefix));
  scratch_folders.add(folder);
  return folder;
}

export function remove_scratch(folder) {
  rmSync(folder, { recursive: true, force: true });
  scratch_folders.delete(folder);
}

// A private home, XDG data folder and data directory, so nothing of the person running the tests is touched.
export function make_profile(prefix = 'kestova-e2e-') {
  const root = make_scratch(prefix);
  const profile = { root, home: join(root, 'home'), data: join(root, 'data'), xdg: join(root, 'home', '.local', 'share') };
  mkdirSync(profile.xdg, { recursive: true });
  return profile;
}

export function remove_profile(profile) {
  remove_scratch(profile.root);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const shown = (value) => JSON.stringify(value) ?? String(value);

// Polls read() every 100 ms until accept(value) holds, for at most timeout_ms; a read that throws (an element
// replaced meanwhile) counts as not yet. The failure names the last value seen.
export async function wait_for(read, accept, message, timeout_ms = WAIT_MS) {
  const deadline = Date.now() + timeout_ms;
  let last;
  let failure;
  for (;;) {
    try {
      last = await read();
      failure = undefined;
      if (accept(last)) return last;
    } catch (error) {
      failure = error;
    }
    if (Date.now() > deadline) {
      const seen = failure ? `last error: ${described(failure)}` : `last seen: ${shown(last)}`;
      throw new Error(`timed out after ${timeout_ms} ms: ${message} (${seen})`);
    }
    await sleep(100);
  }
}

export function wait_until(check, message, timeout_ms = WAIT_MS) {
  return wait_for(check, Boolean, message, timeout_ms);
}

export function wait_equal(read, expected, message, timeout_ms = WAIT_MS) {
  const wanted = JSON.stringify(expected);
  return wait_for(read, (value) => JSON.stringify(value) === wanted, `${message}: expected ${wanted}`, timeout_ms);
}

// The element once it is there and displayed: a view that has just changed may still be fading in, and WebDriver
// counts an element under a transparent ancestor as not displayed.
export async function wait_displayed(driver, locator, message, timeout_ms = WAIT_MS) {
  return wait_for(async () => {
    const [element] = await driver.findElements(locator);
    return element !== undefined && (await element.isDisplayed()) ? element : undefined;
  }, Boolean, message, timeout_ms);
}

// WebKitWebDriver leaves the message of some errors empty (a covered or unreachable element): the kind says which.
function described(error) {
  const text = error?.message ?? String(error);
  return error?.name && error.name !== 'Error' && !text.startsWith(error.name) ? `${error.name}: ${text}` : text;
}

// What a click at the middle of `element` would meet instead, and where that is in the viewport.
const COVER_SCRIPT = `
  const rect = arguments[0].getBoundingClientRect();
  const x = rect.left + rect.width / 2, y = rect.top + rect.height / 2;
  const top = document.elementFromPoint(x, y);
  const classes = typeof top?.className === 'string' && top.className.trim() !== ''
    ? '.' + top.className.trim().split(/\\s+/).join('.') : '';
  const name = top ? top.tagName.toLowerCase() + classes : 'nothing';
  return 'at (' + Math.round(x) + ', ' + Math.round(y) + ') of a ' + innerWidth + 'x' + innerHeight + ' viewport: ' + name;`;

// Clicks the element once it is there, displayed and enabled. A click that meets an element just replaced or
// covered has not happened, so it is tried again, within the same bound; a failure says what covered it.
export async function wait_click(driver, locator, message, timeout_ms = WAIT_MS) {
  await wait_for(async () => {
    const [element] = await driver.findElements(locator);
    if (element === undefined || !(await element.isDisplayed()) || !(await element.isEnabled())) return false;
    try {
      await element.click();
    } catch (error) {
      if (error?.name !== 'ElementClickInterceptedError' && error?.name !== 'ElementNotInteractableError') throw error;
      const cover = await driver.executeScript(COVER_SCRIPT, element).catch(() => 'unknown');
      throw new Error(`${error.name}: ${cover}`, { cause: error });
    }
    return true;
  }, Boolean, message, timeout_ms);
}

// A local scan of `root` that the program started with `env` holds when it opens its listings numbered in `at`
// (the root's own is 1; depth first, as the walk goes), until release(n). The library, how it counts and its bound:
// web/e2e/hold/hold_scan.c.
export function hold_scan({ binary, root, at }) {
  const library = join(dirname(binary), 'e2e', 'libkestova_hold_scan.so');
  if (!existsSync(library)) throw new Error(`no held-scan library at ${library}: build the project first`);
  const control = make_scratch('kestova-hold-');
  const marker = (kind, n) => join(control, `${kind}-${n}`);
  const reached = (n) => existsSync(marker('held', n));
  const preload = [library, process.env.LD_PRELOAD].filter(Boolean).join(':');
  return {
    env: {
      LD_PRELOAD: preload,
      KESTOVA_HOLD_ROOT: realpathSync(root),
      KESTOVA_HOLD_AT: at.join(','),
      KESTOVA_HOLD_RELEASE: control,
    },
    reached,
    // Waits until the walk is held there, so a release can never come before its hold.
    async release(n) {
      await wait_until(() => reached(n), `the scan of ${root} is held at its listing ${n}`);
      writeFileSync(marker('release', n), '');
    },
    // Lets every hold go at once, reached or not: for a reset after a failed test.
    release_all() {
      for (const n of at) writeFileSync(marker('release', n), '');
    },
  };
}

// An export to `folder` by the program started with `env` holds when it forces its temporary report to disk, until
// the program ends (or the library's bound). The library: web/e2e/hold/hold_scan.c.
export function hold_export({ binary, folder }) {
  const library = join(dirname(binary), 'e2e', 'libkestova_hold_scan.so');
  if (!existsSync(library)) throw new Error(`no held-scan library at ${library}: build the project first`);
  const control = make_scratch('kestova-hold-');
  return {
    env: {
      LD_PRELOAD: [library, process.env.LD_PRELOAD].filter(Boolean).join(':'),
      KESTOVA_HOLD_EXPORT: realpathSync(folder),
      KESTOVA_HOLD_RELEASE: control,
    },
    reached: () => existsSync(join(control, 'held-export')),
  };
}

export function profile_env(profile, extra = {}) {
  const env = { ...process.env, HOME: profile.home, XDG_DATA_HOME: profile.xdg, KESTOVA_DATA_DIR: profile.data, ...extra };
  delete env.WEBKIT_INSPECTOR_SERVER;
  return env;
}

function free_port() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function wait_for_driver(port, child) {
  for (let attempt = 0; attempt < 100; attempt++) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${child.exitCode}`);
    try {
      const response = await fetch(`http://127.0.0.1:${port}/status`);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('WebKitWebDriver did not start');
}

// A process that has ended but is not yet reaped counts as gone.
// A zombie main thread counts as ended only once its other threads have gone too: until the last one has, the
// process still holds its files, and with them its name on the session bus.
export function process_alive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    if (stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z') return true;
    return readdirSync(`/proc/${pid}/task`).length > 1;
  } catch {
    return false;
  }
}

// Kills the processes and waits until the last has ended: until then a program's name on the session bus is
// still taken, and the next start would hand over to it as to a running copy.
export async function end_processes(pids) {
  pids.forEach(kill_quietly);
  await wait_until(() => pids.every((pid) => !process_alive(pid)), 'the stopped processes have ended', 10000);
}

export function children_of(pid) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (parent === pid) found.push(Number(entry), ...children_of(Number(entry)));
    } catch {
      // the process ended meanwhile
    }
  }
  return found;
}

export async function start_program({ binary, profile, args = [], env = {} }) {
  const port = await free_port();
  let output = '';
  const driver_process = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: profile_env(profile, env),
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  driver_process.stdout.on('data', (chunk) => (output += chunk));
  driver_process.stderr.on('data', (chunk) => (output += chunk));
  // Whatever the driver starts ends with the suite too, even if the driver has gone first.
  const processes = new Set([driver_process.pid]);
  running_programs.add(processes);
  const remember_children = setInterval(() => {
    for (const pid of processes) if (!process_alive(pid)) processes.delete(pid);  // never a reused id
    children_of(driver_process.pid).forEach((pid) => processes.add(pid));
  }, 500);
  remember_children.unref();
  const stop_all = async (driver) => {
    clearInterval(remember_children);
    const left = new Set([...processes, ...children_of(driver_process.pid)]);
    if (driver) await driver.quit().catch(() => {});
    driver_process.kill('SIGTERM');
    await sleep(300);
    await end_processes([...left]);
    running_programs.delete(processes);
  };
  await wait_for_driver(port, driver_process).catch(async (error) => {
    await stop_all();
    throw error;
  });

  const capabilities = new Capabilities();
  // The driver matches the name that the program gives its automation sessions.
  capabilities.setBrowserName('Kestova');
  capabilities.set('webkitgtk:browserOptions', { binary, args: ['--automation', ...args] });
  const started_at = Date.now();
  // The driver waits for the program without a limit of its own, so a program that never starts would hang here.
  let session_timer;
  const no_session = new Promise((_, reject) => {
    session_timer = setTimeout(() => reject(new Error(`no session within ${START_MS} ms`)), START_MS);
  });
  const session = new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(capabilities).build();
  const driver = await Promise.race([session, no_session]).catch(async (error) => {
    await stop_all();
    throw new Error(`the program did not start under the driver: ${error.message}\n--- the program printed:\n${output}`);
  }).finally(() => clearTimeout(session_timer));
  // The program must show its own page by itself; a suite never navigates there in its place.
  const loaded = async () => (await driver.getCurrentUrl()) === PAGE_URL
    && (await driver.executeScript('return document.readyState')) === 'complete';
  await wait_until(loaded, `the program shows ${PAGE_URL}`, START_MS).catch(async (error) => {
    const url = await driver.getCurrentUrl().catch(() => 'unknown');
    await stop_all(driver);
    throw new Error(`${error.message}; it is at ${url}\n--- the program printed:\n${output}`);
  });

  started_programs.push({ binary, output: () => output });

  const program_pid = () => children_of(driver_process.pid).find((pid) => {
    try {
      return readFileSync(`/proc/${pid}/cmdline`, 'utf8').startsWith(binary);
    } catch {
      return false;
    }
  });

  return {
    driver,
    started_at,
    output: () => output,
    program_pid,
    pids: () => {
      const pid = program_pid();
      return pid === undefined ? [] : [pid, ...children_of(pid)];
    },
    stop: () => stop_all(driver),
  };
}

// Runs body(program, profile) with the program started on a fresh profile; the program is stopped and the profile
// removed afterwards, whatever the outcome.
export async function with_program(binary, body, { args, env } = {}) {
  const profile = make_profile();
  const program = await start_program({ binary, profile, args, env });
  try {
    return await body(program, profile);
  } finally {
    await program.stop();
    remove_profile(profile);
  }
}

// Calls a command through the page's own bridge, so the window's process runs it.
export async function call(driver, name, args = {}) {
  return driver.executeScript(
    `return window.__KESTOVA_IPC__.invoke(arguments[0], arguments[1]).then(
       (value) => ({ ok: true, value }), (error) => ({ ok: false, error }))`,
    name,
    args,
  );
}

// The window's picture as a PNG in base64. Drawn without compositing, the engine answers a
// screenshot only after it next draws, and a page at rest draws nothing. So a pixel in a corner changes from one
// clear colour to another at every frame until the picture is taken (for 60 s at the most): each change is drawn,
// and a clear colour leaves the picture as it is.
export async function take_screenshot(driver) {
  await driver.executeScript(`
    const nudge = document.createElement('div');
    nudge.id = 'kestova-e2e-draw-nudge';
    nudge.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;z-index:99';
    document.body.append(nudge);
    const until = performance.now() + 60000;
    let frame = 0;
    const step = () => {
      if (!nudge.isConnected || performance.now() > until) return nudge.remove();
      nudge.style.backgroundColor = frame++ % 2 === 0 ? 'rgba(255, 255, 255, 0)' : 'rgba(0, 0, 0, 0)';
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);`);
  try {
    return await driver.takeScreenshot();
  } finally {
    await driver.executeScript("document.getElementById('kestova-e2e-draw-nudge')?.remove()");
  }
}

// The live web processes among the children of `pid`.
export function web_processes(pid) {
  return children_of(pid).filter((child) => {
    try {
      return readFileSync(`/proc/${child}/cmdline`, 'utf8').includes('WebKitWebProcess') && process_alive(child);
    } catch {
      return false;
    }
  });
}

// The names of a process's threads; none once it has ended.
export function thread_names(pid) {
  try {
    return readdirSync(`/proc/${pid}/task`).map((task) => {
      try {
        return readFileSync(`/proc/${pid}/task/${task}/comm`, 'utf8').trim();
      } catch {
        return '';
      }
    });
  } catch {
    return [];
  }
}

// Runs the program without WebDriver, for starts that are expected to end on their own.
export function run_plain(binary, profile, { args = [], env = {}, timeout_ms = 20000 } = {}) {
  return new Promise((resolve) => {
    const child = spawn(binary, args, { env: profile_env(profile, env), stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (c) => (stdout += c));
    child.stderr.on('data', (c) => (stderr += c));
    const timer = setTimeout(() => {
      for (const pid of [child.pid, ...children_of(child.pid)]) kill_quietly(pid);
    }, timeout_ms);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, stdout, stderr });
    });
  });
}

// The id of the shown window with the title, or '' while there is none.
export function visible_window(title) {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', title], { encoding: 'utf8' }).trim()
      .split('\n')[0];
  } catch {
    return '';
  }
}

const find_window = (title) => wait_until(() => visible_window(title), `a window titled ${title} is shown`);

// Whether the window with the title has gone within the time; false when it is still shown.
export const window_closes = (title, timeout_ms) =>
  wait_until(() => !visible_window(title), `${title} closes`, timeout_ms).then(() => true, () => false);

// A chooser that is still open this long after its answer did not take it.
const CHOOSER_CLOSE_MS = 10000;
const CHOOSER_TRIES = 3;

async function press_in_window(title, ...keys) {
  const window_id = await find_window(title);
  await new Promise((r) => setTimeout(r, 400));
  execFileSync('xdotool', ['windowfocus', '--sync', window_id]);
  for (const key of keys) execFileSync('xdotool', key.type ? ['type', '--delay', '20', key.type] : ['key', key]);
}

// Types a path into the GTK chooser whose title is given and presses its accept key, once (WebDriver cannot reach
// native choosers). The accept button is pressed by its mnemonic, because Return would first take the location
// entry's completion. Whatever the entry already holds (under load GTK has put a "/" there first) is selected,
// so the typed path replaces it.
export async function type_into_chooser(title, path, { save = false } = {}) {
  await press_in_window(title, ...(save ? ['ctrl+a'] : ['ctrl+l', 'ctrl+a']), { type: path });
  await new Promise((r) => setTimeout(r, 300));
  execFileSync('xdotool', ['key', save ? 'alt+s' : 'alt+o']);
}

// Answers the chooser with the path, as a person would, and returns once it has closed.
export async function answer_chooser(title, path, { save = false } = {}) {
  await type_into_chooser(title, path, { save });
  if (!(await window_closes(title, CHOOSER_CLOSE_MS))) throw new Error(`the chooser ${title} did not take ${path}`);
}

// Opens a chooser with open() and answers it with the path. On a busy machine GTK can garble the keys typed into
// it (seen at a load of 30: letters added to the path, which then names no folder); a chooser still open after its
// answer is cancelled and opened again, as a person would, three times at the most.
export async function choose_path(open, title, path, { save = false } = {}) {
  for (let attempt = 1; ; attempt++) {
    await open();
    await type_into_chooser(title, path, { save });
    if (await window_closes(title, CHOOSER_CLOSE_MS)) return;
    if (attempt === CHOOSER_TRIES) throw new Error(`the chooser ${title} did not take ${path} in ${attempt} tries`);
    await cancel_chooser(title);
  }
}

export async function cancel_chooser(title) {
  for (let attempt = 0; attempt < CHOOSER_TRIES; attempt++) {
    await press_in_window(title, 'Escape');
    if (await window_closes(title, CHOOSER_CLOSE_MS)) return;
  }
  throw new Error(`the chooser ${title} is still open after ${CHOOSER_TRIES} presses of Escape`);
}

// The value stored under the key in a WebKit local storage file below `folder` (kept as UTF-16 text), or null.
export function page_storage_value(folder, key) {
  const files = execFileSync('find', [folder, '-name', '*.localstorage'], { encoding: 'utf8' }).split('\n');
  for (const file of files.filter(Boolean)) {
    const hex = execFileSync('sqlite3', ['-readonly', '-cmd', '.timeout 5000', file,
      `SELECT 'x' || hex(value) FROM ItemTable WHERE key = '${key}'`], { encoding: 'utf8' }).trim();
    if (hex) return Buffer.from(hex.slice(1), 'hex').toString('utf16le');  // 'x' marks a row, empty or not
  }
  return null;
}

// Whether a WebKit local storage file (SQLite) below `folder` holds the key, read beside the running program.
export function page_storage_holds(folder, key) {
  return page_storage_value(folder, key) !== null;
}

// Proportional set size of the processes, in KiB.
export function pss_kib(pids) {
  let total = 0;
  for (const pid of pids) {
    try {
      const match = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+) kB/m);
      if (match) total += Number(match[1]);
    } catch {
      // ended
    }
  }
  return total;
}

// What the programs wrote since the marks were taken: every one started since, and every older one that wrote
// meanwhile; the last part of a long output only.
const OUTPUT_SHOWN = 20000;
function output_since(marks) {
  const parts = [];
  for (const program of started_programs) {
    const text = program.output().slice(marks.get(program) ?? 0).trimEnd();
    if (marks.has(program) && !text) continue;
    const tail = text.length > OUTPUT_SHOWN ? `…${text.slice(-OUTPUT_SHOWN)}` : text;
    parts.push(`--- ${program.binary} printed during the test:\n${tail || '(nothing)'}`);
  }
  return parts.join('\n');
}

const indented = (text) => text.split('\n').join('\n     ');

export class Suite {
  constructor(name) {
    this.name = name;
    this.tests = [];
    this.reset = null;
  }
  test(name, body) {
    this.tests.push({ name, body });
  }
  // Runs before every test: a suite that shares one window brings it back to a known state here, so that one
  // failed test leaves the next able to run and pass.
  before_each(reset) {
    this.reset = reset;
  }
  async run() {
    let passed = 0;
    let failed = 0;
    for (const { name, body } of this.tests) {
      const started = Date.now();
      const marks = new Map(started_programs.map((program) => [program, program.output().length]));
      try {
        if (this.reset) {
          await this.reset().catch((error) => {
            throw new Error(`the reset before the test failed: ${error?.message ?? error}`, { cause: error });
          });
        }
        await body();
        passed++;
        console.log(`ok   ${name} (${Date.now() - started} ms)`);
      } catch (error) {
        failed++;
        console.log(`FAIL ${name}\n     ${indented(String(error?.stack ?? error))}`);
        const printed = output_since(marks);
        if (printed) console.log(`     ${indented(printed)}`);
      }
    }
    console.log(`${passed} passed, ${failed} failed`);
    process.exit(failed === 0 ? 0 : 1);
  }
}

export function assert(condition, message) {
  if (!condition) throw new Error(message);
}

export function assert_equal(actual, expected, message) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  if (a !== e) throw new Error(`${message}: expected ${e}, got ${a}`);
}
