// A folder at the bottom of a chain of DEPTH folders, for one or more builds of the program: how long `browse`
// takes to answer it and how big the answer is (through the build's console), and how long the window takes from a
// click on it in the search results until its name shows in the breadcrumb and the page answers again, with the
// web process's memory then. A page still busy after LIMIT_S is reported as such.
//
//   bash web/e2e/run_suite.sh bench/window_deep_folder.mjs DEPTH PROGRAM [PROGRAM...]
//
// A scan of a small folder is stored by the console, and the chain is written below its one folder straight into
// the store, as a scan or a remote helper can write it. Its paths are short (a whole path at this depth would make
// the store itself grow with the square of the depth); each ancestor in the answer still carries its own record.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { make_profile, make_scratch, remove_profile, start_program, wait_until } from '../web/e2e/harness.mjs';
import { pss_by_process } from './process_memory.mjs';
import { sleep } from './window_cpu.mjs';

const [depth_text, ...binaries] = process.argv.slice(2);
if (!depth_text || binaries.length === 0) {
  console.error('usage: node bench/window_deep_folder.mjs DEPTH PROGRAM [PROGRAM...]');
  process.exit(2);
}
const DEPTH = Number(depth_text);
const LIMIT_S = 60;
const BOTTOM = 'bottom-of-the-chain';

const console_of = (binary) => join(dirname(binary), 'tools', 'kestova-cmd');

function command(binary, data, ...args) {
  const output = execFileSync(console_of(binary), args,
    { env: { ...process.env, KESTOVA_DATA_DIR: data }, encoding: 'utf8', maxBuffer: 1 << 30 });
  return output.trim().split('\n').at(-1);
}

// The chain's records as the store keeps them: each a copy of the small scan's one folder, one level further down.
const WRITE_CHAIN = `
import json, sqlite3, sys
db, depth, bottom = sys.argv[1], int(sys.argv[2]), sys.argv[3]
connection = sqlite3.connect(db)
scan_id, top_id, info = connection.execute(
    "SELECT scan_id, id, info FROM nodes WHERE parent_id = 0 AND kind = 'directory'").fetchone()
template = json.loads(info)
first = connection.execute("SELECT max(id) FROM nodes WHERE scan_id = ?", (scan_id,)).fetchone()[0] + 1
rows = []
parent = top_id
for level in range(depth):
    node_id = first + level
    name = bottom if level == depth - 1 else "d%d" % level
    path = "top/.../" + name
    record = dict(template, id=node_id, parentId=parent, name=name, path=path)
    rows.append((scan_id, node_id, parent, name, path, "directory", record["logicalBytes"], record["allocatedBytes"],
                 json.dumps(record, separators=(",", ":"))))
    parent = node_id
connection.executemany("INSERT INTO nodes VALUES (?,?,?,?,?,?,?,?,?)", rows)
connection.commit()
print(json.dumps({"scanId": scan_id, "bottom": parent}))
`;

function make_store(binary, tree) {
  const data = make_scratch('kestova-deep-data-');
  const started = JSON.parse(command(binary, data, '--wait', 'start_scan',
    JSON.stringify({ request: { kind: 'local', root: tree } })));
  if (!started.ok) throw new Error(`the console's scan: ${JSON.stringify(started)}`);
  const written = execFileSync('python3', ['-c', WRITE_CHAIN, join(data, 'scans.db'), String(DEPTH), BOTTOM],
    { encoding: 'utf8' });
  return { data, ...JSON.parse(written) };
}

function browse_from_console(binary, store) {
  const started = Date.now();
  const answer = command(binary, store.data, 'browse',
    JSON.stringify({ scanId: store.scanId, nodeId: store.bottom, search: '', offset: 0, limit: 200, metric: 'logical' }));
  const seconds = (Date.now() - started) / 1000;
  const parsed = JSON.parse(answer);
  return {
    browse_s: Math.round(seconds * 100) / 100,
    answer_kb: Math.round(Buffer.byteLength(answer) / 1000),
    ancestors: parsed.ok ? parsed.value.ancestors.length : parsed.error,
  };
}

// The web process's PSS, in MiB.
const WEB_PSS = (program) => pss_by_process(program.pids(), (name) => (name.startsWith('WebKitWebProces') ? 'web' : name)).web;

// Search for the chain's last folder, then a click on it in the results; the time until the breadcrumb names it.
const OPEN_BOTTOM = `
  const [bottom, done] = arguments;
  const button = [...document.querySelectorAll('.item-table button')].find((b) => b.textContent.includes(bottom));
  if (button === undefined) return done(null);
  const started = performance.now();
  button.click();
  const look = () => {
    const current = document.querySelector('.breadcrumb-current');
    if (current?.textContent === bottom) return setTimeout(() => done(Math.round(performance.now() - started)), 0);
    requestAnimationFrame(look);
  };
  look();`;

async function open_in_window(binary, store) {
  const profile = make_profile('kestova-deep-window-');
  mkdirSync(profile.data, { recursive: true });
  execFileSync('cp', [join(store.data, 'scans.db'), join(profile.data, 'scans.db')]);
  const program = await start_program({ binary, profile });
  const { driver } = program;
  try {
    await driver.manage().setTimeouts({ script: LIMIT_S * 1000 });
    await wait_until(() => driver.executeScript("return document.querySelector('.recent-item') !== null"), 'the scan');
    await driver.executeScript("document.querySelector('.recent-item').click()");
    await wait_until(() => driver.executeScript("return document.querySelector('.explorer') !== null"), 'the explorer');
    await driver.executeScript(`const input = document.querySelector('[aria-label="Search names across this scan"]');
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, arguments[0]);
      input.dispatchEvent(new Event('input', { bubbles: true }));`, BOTTOM);
    await wait_until(() => driver.executeScript(`return [...document.querySelectorAll('.item-table button')]
      .some((b) => b.textContent.includes(arguments[0]))`, BOTTOM), 'the search result', 60000);
    await sleep(1000);
    const before_mib = WEB_PSS(program);
    // A page that is busy cannot end the driver's own script time-out: the limit is kept here.
    let timer;
    const limit = new Promise((resolve) => (timer = setTimeout(() => resolve('limit'), LIMIT_S * 1000)));
    const drawn_ms = await Promise.race([driver.executeAsyncScript(OPEN_BOTTOM, BOTTOM), limit])
      .catch((error) => error.name).finally(() => clearTimeout(timer));
    if (typeof drawn_ms !== 'number') {
      return { drawn_ms: `not within ${LIMIT_S} s (${drawn_ms})`, web_mib_before: before_mib, web_mib: WEB_PSS(program) };
    }
    const asked = Date.now();
    await driver.executeScript('return 1');
    const answers_ms = Date.now() - asked;
    const crumbs = await driver.executeScript("return document.querySelectorAll('.breadcrumb button').length");
    return { drawn_ms, answers_ms, crumbs, web_mib_before: before_mib, web_mib: WEB_PSS(program) };
  } finally {
    await program.stop();
    remove_profile(profile);
  }
}

const tree = join(make_scratch('kestova-deep-tree-'), 'small');
mkdirSync(join(tree, 'top'), { recursive: true });
for (const binary of binaries) {
  const store = make_store(binary, tree);
  const line = { binary, depth: DEPTH, ...browse_from_console(binary, store), ...(await open_in_window(binary, store)) };
  console.log(JSON.stringify(line));
}
process.exit(0);
