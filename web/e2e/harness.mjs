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
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, readFileSync, readdirSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Builder, Capabilities, until, By } from 'selenium-webdriver';

export { By, until };

export const PAGE_URL = 'kestova://localhost/index.html';

// A private home, XDG data folder and data directory, so nothing of the person running the tests is touched.
export function make_profile(prefix = 'kestova-e2e-') {
  const root = mkdtempSync(join(tmpdir(), prefix));
  const profile = { root, home: join(root, 'home'), data: join(root, 'data'), xdg: join(root, 'home', '.local', 'share') };
  mkdirSync(profile.xdg, { recursive: true });
  return profile;
}

export function remove_profile(profile) {
  rmSync(profile.root, { recursive: true, force: true });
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

function kill_quietly(pid) {
  try {
    process.kill(pid, 'SIGKILL');
  } catch {
    // already gone
  }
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
  await wait_for_driver(port, driver_process);

  const capabilities = new Capabilities();
  // The driver matches the name that the program gives its automation sessions.
  capabilities.setBrowserName('Kestova');
  capabilities.set('webkitgtk:browserOptions', { binary, args: ['--automation', ...args] });
  const started_at = Date.now();
  const driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(capabilities).build();
  await driver.wait(async () => (await driver.getCurrentUrl()).startsWith('kestova://'), 10000).catch(() => {});
  if (!(await driver.getCurrentUrl()).startsWith('kestova://')) await driver.get(PAGE_URL);
  await driver.wait(async () => (await driver.executeScript('return document.readyState')) === 'complete', 10000);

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
    async stop() {
      const left = [driver_process.pid, ...children_of(driver_process.pid)];
      await driver.quit().catch(() => {});
      driver_process.kill('SIGTERM');
      await new Promise((r) => setTimeout(r, 300));
      for (const pid of left) kill_quietly(pid);
    },
  };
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

async function find_window(title) {
  for (let attempt = 0; attempt < 100; attempt++) {
    try {
      const found = execFileSync('xdotool', ['search', '--name', title], { encoding: 'utf8' }).trim().split('\n')[0];
      if (found) return found;
    } catch {
      // not mapped yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`no window titled ${title}`);
}

// Types a path into the GTK chooser whose title is given and accepts it, as a person would (WebDriver
// cannot reach native choosers). The accept button is pressed by its mnemonic, because Return would
// first take the location entry's completion.
export async function answer_chooser(title, path, { save = false } = {}) {
  const window_id = await find_window(title);
  await new Promise((r) => setTimeout(r, 400));
  execFileSync('xdotool', ['windowfocus', '--sync', window_id]);
  execFileSync('xdotool', ['key', save ? 'ctrl+a' : 'ctrl+l']);
  execFileSync('xdotool', ['type', '--delay', '20', path]);
  await new Promise((r) => setTimeout(r, 300));
  execFileSync('xdotool', ['key', save ? 'alt+s' : 'alt+o']);
}

export async function cancel_chooser(title) {
  const window_id = await find_window(title);
  await new Promise((r) => setTimeout(r, 400));
  execFileSync('xdotool', ['windowfocus', '--sync', window_id]);
  execFileSync('xdotool', ['key', 'Escape']);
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

export class Suite {
  constructor(name) {
    this.name = name;
    this.tests = [];
  }
  test(name, body) {
    this.tests.push({ name, body });
  }
  async run() {
    let passed = 0;
    let failed = 0;
    for (const { name, body } of this.tests) {
      const started = Date.now();
      try {
        await body();
        passed++;
        console.log(`ok   ${name} (${Date.now() - started} ms)`);
      } catch (error) {
        failed++;
        console.log(`FAIL ${name}\n     ${String(error?.stack ?? error).split('\n').join('\n     ')}`);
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
