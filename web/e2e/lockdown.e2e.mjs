// What the page, a chooser or the environment hands the program can neither end it nor reach its commands
// from outside the page: odd request bodies, foreign hosts, documents other than the page, names that are
// not Unicode or that would read as others, inspector variables left in the environment.
//
//   node web/e2e/lockdown.e2e.mjs PROGRAM      (inside xvfb-run and dbus-run-session)
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, statSync, symlinkSync, writeFileSync } from 'node:fs';
import { connect, createServer } from 'node:net';
import { join } from 'node:path';
import {
  Suite, assert, assert_equal, call, make_profile, remove_profile, start_program, answer_chooser,
  children_of, end_processes, profile_env, wait_until, wait_for, wait_click, wait_displayed, By, with_program,
  page_storage_holds, web_processes,
} from './harness.mjs';

const binary = process.argv[2];
if (!binary) {
  console.error('usage: node web/e2e/lockdown.e2e.mjs PROGRAM');
  process.exit(2);
}

async function still_answers(program) {
  assert_equal(await call(program.driver, 'list_scans'), { ok: true, value: [] }, 'the program still answers');
}

// Runs a script in the page that settles a promise; its value comes back as JSON.
async function in_page(driver, body, ...args) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1)).then(
       (value) => done(JSON.stringify(value)), (error) => done(JSON.stringify({ thrown: String(error) })));`,
    ...args,
  ).then((text) => JSON.parse(text));
}

const suite = new Suite('lockdown');

suite.test('a chosen folder or save path that is not valid Unicode is answered as an error, and the program lives on', async () => {
  const profile = make_profile();
  // Under a Latin-1 file-name encoding the chooser turns the typed "é" into the single byte 0xE9 on disk.
  const folder = Buffer.concat([Buffer.from(`${profile.root}/caf`), Buffer.from([0xe9])]);
  mkdirSync(folder);
  const program = await start_program({ binary, profile, env: { G_FILENAME_ENCODING: 'ISO-8859-1' } });
  try {
    const { driver } = program;
    const refused = [false, 'The chosen path is not valid Unicode and cannot be used here.'];
    const outcome = async (answer) => { const { ok, error } = await answer; return [ok, error]; };
    const opened = call(driver, 'plugin:dialog|open', { options: { directory: true, multiple: false, title: 'Pick the odd folder' } });
    await answer_chooser('Pick the odd folder', `${profile.root}/café`);
    assert_equal(await outcome(opened), refused, 'folder chooser');
    const saved = call(driver, 'plugin:dialog|save', { options: { title: 'Save under an odd name', defaultPath: 'r.json' } });
    await answer_chooser('Save under an odd name', `${profile.root}/café.json`, { save: true });
    assert_equal(await outcome(saved), refused, 'save chooser');
    await still_answers(program);
  } finally {
    await program.stop();
    remove_profile(profile);
  }
});

suite.test('no request body or address a script can send ends the program', () =>
  with_program(binary, async (program, profile) => {
    const answers = await in_page(program.driver, `
      const large = new Uint8Array(5 * 1024 * 1024).fill(65);
      const bodies = {
        blob2: () => new Blob(['{}']),
        blob5m: () => new Blob([large]),
        typedBlob: () => new Blob(['{}'], { type: 'text/plain;charset=UTF-8' }),
        file: () => new File(['{}'], 'args.json', { type: 'application/json' }),
        stream: () => new ReadableStream({ start(c) { c.enqueue(new TextEncoder().encode('{}')); c.close(); } }),
        string: () => '{}',
        buffer: () => new TextEncoder().encode('{}').buffer,
        form: () => { const f = new FormData(); f.append('a', new Blob(['x'])); return f; },
        params: () => new URLSearchParams('a=1'),
      };
      const answers = {};
      for (const [kind, body] of Object.entries(bodies)) {
        try {
          const response = await fetch('ipc://localhost/list_scans', { method: 'POST', body: body(), duplex: 'half' });
          answers[kind] = response.status;
        } catch (error) {
          answers[kind] = String(error.name);
        }
      }
      // Names and arguments that are not UTF-8 once decoded.
      for (const address of ['ipc://localhost/%FF%FE', 'ipc://localhost/list_scans?%FF', 'ipc://localhost/browse?%7B%22scanId%22%3A%22%FF%22%7D']) {
        answers[address] = (await fetch(address, { method: 'POST' })).status;
      }
      return answers;`);
    console.log(`     answers: ${JSON.stringify(answers)}`);
    await still_answers(program);
  }),
);

suite.test('arguments that do not decode, or that decode past 4 MiB, are answered as errors the page can read', () =>
  with_program(binary, async (program) => {
    const answers = await in_page(program.driver, `
      const queries = {
        lone: '%', short: '%4', notHex: '%zz',
        large: encodeURIComponent(JSON.stringify({ scanId: 'a'.repeat(4 * 1024 * 1024) })),
      };
      const answers = {};
      for (const [kind, query] of Object.entries(queries)) {
        try {
          const response = await fetch('ipc://localhost/get_scan?' + query, { method: 'POST' });
          answers[kind] = [response.status, await response.json()];
        } catch (error) {
          answers[kind] = String(error);
        }
      }
      return answers;`);
    const unreadable = [500, 'the command arguments could not be read'];
    assert_equal([answers.lone, answers.short, answers.notHex], [unreadable, unreadable, unreadable], 'malformed escapes');
    assert_equal(answers.large, [500, 'the command arguments are too large'], 'decoded past 4 MiB');
    await still_answers(program);
  }),
);

function free_port() {
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function port_open(port) {
  return new Promise((resolve) => {
    const socket = connect({ host: '127.0.0.1', port });
    socket.once('connect', () => { socket.destroy(); resolve(true); });
    socket.once('error', () => resolve(false));
  });
}

function environment_of(pid) {
  try {
    return readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
  } catch {
    return [];
  }
}

suite.test('an ordinary start opens no inspector, whatever inspector variables it inherits', async () => {
  const profile = make_profile();
  const ports = [await free_port(), await free_port()];
  const inspector = {
    WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${ports[0]}`,
    WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${ports[1]}`,
  };
  const child = spawn(binary, [], { env: profile_env(profile, inspector), stdio: 'ignore' });
  try {
    await wait_until(() => {
      try {
        return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Kestova$'], { encoding: 'utf8' }).trim();
      } catch {
        return '';
      }
    }, 'the window is shown');
    const [web] = await wait_until(() => {
      const found = web_processes(child.pid);
      return found.length > 0 && found;
    }, 'the page has a web process');
    for (const port of ports) assert(!(await port_open(port)), `nothing listens on ${port}`);
    const inherited = environment_of(web).filter((entry) => entry.startsWith('WEBKIT_INSPECTOR'));
    assert_equal(inherited, [], 'inspector variables in the web process');
  } finally {
    await end_processes([child.pid, ...children_of(child.pid)]);
    remove_profile(profile);
  }
});

// A document of our origin other than the page: framed or opened, it is under the policy and has no bridge.
const OTHER_DOCUMENTS = ['/brand/kestova-mark.png', '/no-such-file', '/index.htm'];

async function inline_script_runs(driver, frame_expression) {
  return in_page(driver, `
    const target = ${frame_expression};
    const script = target.document.createElement('script');
    script.textContent = 'window.__inlineRan = true';
    (target.document.body ?? target.document.documentElement).appendChild(script);
    await new Promise((r) => setTimeout(r, 300));
    return target.__inlineRan === true;`);
}

suite.test('every response of the asset scheme carries the policy, and only the page document gets the bridge', () =>
  with_program(binary, async (program, profile) => {
    const { driver } = program;
    const assets = await wait_for(() => driver.executeScript(
      'return [...document.querySelectorAll("script[src], link[rel=stylesheet]")].map((e) => new URL(e.src ?? e.href).pathname)'),
    (paths) => paths.length === 2, 'the page names the bundle and the style sheet');
    for (const path of [...OTHER_DOCUMENTS, ...assets]) {
      const framed = await in_page(driver, `
        const frame = document.createElement('iframe');
        const loaded = new Promise((r) => frame.addEventListener('load', r, { once: true }));
        frame.src = ${JSON.stringify(path)};
        document.body.appendChild(frame);
        await loaded;
        return { bridge: typeof frame.contentWindow.__KESTOVA_IPC__ };`);
      assert_equal(framed.bridge, 'undefined', `no bridge in a frame of ${path}`);
      assert_equal(await inline_script_runs(driver, 'document.querySelector("iframe:last-of-type").contentWindow'), false,
        `an inline script inserted into a frame of ${path} is refused`);
      await driver.executeScript('document.querySelectorAll("iframe").forEach((f) => f.remove())');

      await driver.get(`kestova://localhost${path}`);
      await wait_until(async () => (await driver.executeScript('return document.readyState')) === 'complete', `${path} loads`);
      assert_equal(await driver.executeScript('return typeof window.__KESTOVA_IPC__'), 'undefined', `no bridge in ${path}`);
      assert_equal(await inline_script_runs(driver, 'window'), false, `an inline script in ${path} is refused`);
      await driver.get('kestova://localhost/index.html');
      await wait_until(async () => driver.executeScript('return typeof window.__KESTOVA_IPC__ === "object"'), 'the page is back');
    }
    await still_answers(program);
  }),
);

suite.test('both schemes answer only the host localhost', () =>
  with_program(binary, async (program, profile) => {
    const answers = await in_page(program.driver, `
      const status = async (url) => {
        try { return (await fetch(url, { method: 'POST', body: '{}' })).status; } catch (error) { return error.name; }
      };
      const image = (url) => new Promise((resolve) => {
        const img = new Image();
        img.onload = () => resolve('loaded');
        img.onerror = () => resolve('failed');
        img.src = url;
      });
      return {
        ipc: await status('ipc://localhost/list_scans'),
        ipcElsewhere: await status('ipc://elsewhere/list_scans'),
        ipcNoHost: await status('ipc:///list_scans'),
        image: await image('kestova://localhost/brand/kestova-mark.png'),
        imageElsewhere: await image('kestova://elsewhere/brand/kestova-mark.png'),
      };`);
    assert_equal(answers.ipc, 200, 'ipc://localhost');
    assert(answers.ipcElsewhere !== 200 && answers.ipcNoHost !== 200, `other hosts: ${JSON.stringify(answers)}`);
    assert_equal([answers.image, answers.imageElsewhere], ['loaded', 'failed'], 'asset hosts');
  }),
);

suite.test('the page storage is private and named after the program, not after its file name', async () => {
  const profile = make_profile();
  const renamed = join(profile.root, 'renamed-binary');
  symlinkSync(binary, renamed);
  let program = await start_program({ binary: renamed, profile });
  try {
    await program.driver.executeScript("localStorage.setItem('kestova-e2e', 'kept')");
    // Written by the storage process a moment later, into the folder of the identifier.
    await wait_until(() => page_storage_holds(join(profile.xdg, 'com.tolvane.kestova', 'webkit'), 'kestova-e2e'),
      'the value reaches the page storage on disk');
  } finally {
    await program.stop();
  }
  program = await start_program({ binary, profile });
  try {
    assert_equal(await program.driver.executeScript("return localStorage.getItem('kestova-e2e')"), 'kept',
      'the value stored under another file name');
    for (const base of [profile.xdg, join(profile.home, '.cache')]) {
      for (const folder of [join(base, 'com.tolvane.kestova'), join(base, 'com.tolvane.kestova', 'webkit')]) {
        assert_equal((statSync(folder).mode & 0o777).toString(8), '700', `mode of ${folder}`);
      }
      const others = readdirSync(base).filter((name) => name !== 'com.tolvane.kestova');
      assert_equal(others, [], `other folders in ${base}`);
    }
  } finally {
    await program.stop();
    remove_profile(profile);
  }
});

// No text or tooltip drawn in the page holds a direction control: each is drawn as a visible mark.
const DRAWN_CONTROLS = `
  const control = /[\u202A-\u202E\u2066-\u2069\u200E\u200F\u061C]/;
  const found = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let text = walker.nextNode(); text; text = walker.nextNode()) {
    if (control.test(text.data)) found.push('text in ' + text.parentElement.className + ': ' + text.data);
  }
  for (const el of document.querySelectorAll('[title]')) {
    if (control.test(el.title)) found.push('title of ' + el.className + ': ' + el.title);
  }
  return found;`;

// The characters of an element as laid out: those that sit left of the one before them in the text, and the
// marks that take no room. Obeyed, an override draws the rest of a path right to left.
const OUT_OF_ORDER = `
  const out = [];
  const walker = document.createTreeWalker(document.querySelector(arguments[0]), NodeFilter.SHOW_TEXT);
  let last = -Infinity;
  for (let text = walker.nextNode(); text; text = walker.nextNode()) {
    for (let i = 0; i < text.data.length; i++) {
      const range = document.createRange();
      range.setStart(text, i);
      range.setEnd(text, i + 1);
      const { left, width } = range.getBoundingClientRect();
      if (left <= last || width === 0) out.push(text.data[i] + '@' + i);
      last = left;
    }
  }
  return out;`;

function clipboard_text() {
  try {
    return execFileSync('xclip', ['-o', '-selection', 'clipboard'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  } catch {
    return '';
  }
}

suite.test('a name holding direction controls shows them as marks and reads as itself; its copy is exact', async () => {
  const profile = make_profile();
  const root = join(profile.root, 'Bidi');
  const RLO = '\u202E';
  const spoof = `invoice${RLO}gpj.exe`;
  const folder = `rtl${RLO}dir`;
  const inner = `f${RLO}abc`;
  mkdirSync(join(root, folder), { recursive: true });
  writeFileSync(join(root, spoof), Buffer.alloc(64 * 1024, 1));
  writeFileSync(join(root, folder, inner), Buffer.alloc(32 * 1024, 1));
  const program = await start_program({ binary, profile });
  try {
    const { driver } = program;
    const started = await call(driver, 'start_scan', { request: { kind: 'local', root } });
    assert(started.ok, `start_scan: ${started.error}`);
    await wait_until(async () => (await call(driver, 'get_scan', { scanId: started.value.id })).value?.status === 'completed',
      'the scan completes');
    await driver.navigate().refresh();
    await wait_click(driver, By.css(`.recent-item[title="${root}"]`), 'the scan in the sidebar');
    await wait_until(async () => driver.executeScript(
      `return [...document.querySelectorAll('.item-name, .tile-name-text')].filter((e) => e.textContent === arguments[0]).length >= 2`,
      'invoice⟨RLO⟩gpj.exe'), 'the marked name in the list and on the map');
    assert_equal(await driver.executeScript(DRAWN_CONTROLS), [], 'direction controls drawn in the map view');
    const tooltip = await driver.executeScript(
      `return [...document.querySelectorAll('.map-tile')].map((e) => e.title).find((t) => t.includes('gpj'))`);
    assert(tooltip.startsWith('invoice⟨RLO⟩gpj.exe · '), `the tile's tooltip marks the override: ${JSON.stringify(tooltip)}`);

    // A search result's path reads left to right, component after component, marks included.
    await (await wait_displayed(driver, By.css('[aria-label="Search names across this scan"]'), 'the search field'))
      .sendKeys('abc');
    await wait_until(async () => (await driver.executeScript(`return document.querySelector('.item-path')?.textContent`))
      === 'rtl⟨RLO⟩dir/f⟨RLO⟩abc', 'the marked path of the search result');
    assert_equal(await driver.executeScript(OUT_OF_ORDER, '.item-path'), [], 'characters drawn out of order or unseen');

    await wait_click(driver, By.css('.item-table .name-button'), 'the result row');
    await wait_click(driver, By.xpath('//button[normalize-space()="Copy path"]'), 'the Copy path button');
    await wait_until(async () => clipboard_text() === `${folder}/${inner}`, 'the exact path on the clipboard');

    await wait_click(driver, By.css('[aria-label="Clear search"]'), 'the clear-search button');
    await wait_click(driver, By.css('[aria-label="Tree view"]'), 'the tree view');
    await wait_displayed(driver, By.css('[role="treeitem"][aria-label="rtl right-to-left override dir"]'), 'the tree row');
    assert_equal(await driver.executeScript(DRAWN_CONTROLS), [], 'direction controls drawn in the tree view');
  } finally {
    await program.stop();
    remove_profile(profile);
  }
});

// Calls past the bound on calls in flight are refused at once with their own error; every call settles.
suite.test('a flood of calls and thirty open choosers leave one working program', () =>
  with_program(binary, async (program, profile) => {
    const { driver } = program;
    const counts = await in_page(driver, `
      for (let i = 0; i < 30; i++) {
        window.__KESTOVA_IPC__.invoke('plugin:dialog|open', { options: { directory: true, title: 'Flood chooser ' + i } })
          .catch(() => {});
      }
      const calls = [];
      for (let i = 0; i < 5000; i++) calls.push(window.__KESTOVA_IPC__.invoke(i % 2 ? 'list_scans' : 'default_root', {}));
      const settled = await Promise.allSettled(calls);
      const refusals = settled.filter((s) => s.status === 'rejected').map((s) => s.reason);
      return { answered: settled.length - refusals.length, refusedBusy: refusals.filter((r) => r === args[0]).length,
               other: refusals.filter((r) => r !== args[0]).slice(0, 3) };`, 'too many command calls are waiting; try again shortly');
    assert_equal(counts.other, [], 'refusals other than the bound');
    assert_equal(counts.answered + counts.refusedBusy, 5000, 'every call settles');
    assert(counts.answered > 0, `some calls are answered: ${JSON.stringify(counts)}`);
    await still_answers(program);
  }),
);

await suite.run();
