// Scans of all three kinds started from the real window's new-scan dialog, and the issues dialog, each checked
// against what the program stored.
//
//   node web/e2e/scans.e2e.mjs PROGRAM      (inside xvfb-run and dbus-run-session)
//   KESTOVA_E2E_SHOTS=DIR                   also writes screenshots of the dialogs into DIR
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { Key } from 'selenium-webdriver';
import {
  Suite, answer_chooser, assert, assert_equal, make_profile, remove_profile, start_program,
} from './harness.mjs';
import { choose_file } from './scans/choose_file.mjs';
import { page_of } from './scans/page.mjs';
import { start_private_sshd } from './scans/sshd.mjs';
import { store_reader } from './scans/store.mjs';
import { make_trees } from './scans/trees.mjs';

const binary = process.argv[2];
if (!binary) {
  console.error('usage: node web/e2e/scans.e2e.mjs PROGRAM');
  process.exit(2);
}

const NEW_SCAN = "//*[@role='dialog'][.//h2[normalize-space(.)='Where should we look?']]";
const ISSUES = "//*[@role='dialog'][.//h2[normalize-space(.)='Scan issues']]";

const trees = make_trees();
const suite = new Suite('scans');

// One program per scenario, with its own home and data directory.
async function with_program(body) {
  const profile = make_profile();
  const program = await start_program({ binary, profile });
  try {
    await body(page_of(program.driver), store_reader(profile.data), profile);
  } finally {
    await program.stop();
    remove_profile(profile);
  }
}

async function open_new_scan(page) {
  await (await page.find("//button[.//*[normalize-space(text())='New scan']]")).click();
  return page.find(NEW_SCAN);
}

// The explorer of the started scan, once the store says it has ended and the page says so too.
async function wait_for_finished_scan(page, store) {
  let scan;
  await page.wait_until(() => {
    [scan] = store.scans();
    return scan !== undefined && scan.status !== 'scanning';
  }, 'the scan did not finish', 120000);
  assert_equal(scan.status, 'completed', `scan status (error: ${scan.error})`);
  await page.find("//*[contains(concat(' ', @class, ' '), ' status-pill ')][normalize-space(.)='Scan complete']");
  return scan;
}

async function shown_stat(page, label) {
  const card = await page.find(`//*[@aria-label='Scan summary']/*[.//*[normalize-space(text())='${label}']]`);
  return (await card.findElement({ css: 'strong' }).getText()).trim();
}

async function shown_list_names(page) {
  return page.driver.executeScript(
    "return [...document.querySelectorAll('table tbody tr td:first-child .item-name')].map((n) => n.textContent)");
}

// The page's totals and the current folder's rows agree with the store.
async function check_explorer_against_store(page, store, scan, nodeId = 0) {
  await page.wait_equal(() => shown_stat(page, 'Files'), String(scan.files), 'files shown');
  await page.wait_equal(() => shown_stat(page, 'Folders'), String(scan.directories), 'folders shown');
  const expected = store.children(scan.id, nodeId).map((child) => child.name);
  await page.wait_equal(() => shown_list_names(page), expected, 'the list shows the stored children');
}

suite.test('a local scan: the folder picked in the real chooser, started with Enter, shown as stored', async () => {
  await with_program(async (page, store, profile) => {
    await open_new_scan(page);
    assert((await (await page.tab('This device')).getAttribute('aria-selected')) === 'true', 'opens on this device');
    await page.wait_equal(() => page.value_of('Starting folder'), profile.home, 'the default root fills the field');
    await page.text('Subfolders are included. Files are read for metadata only.', NEW_SCAN);
    await page.screenshot('new-scan-local');

    await (await page.button('Browse', NEW_SCAN)).click();
    await answer_chooser('Choose a folder to scan', trees.local);
    await page.wait_until(async () => (await page.value_of('Starting folder')) === trees.local,
      'the chosen folder fills the field');
    (await page.field('Starting folder')).sendKeys(Key.ENTER);
    await page.gone(NEW_SCAN);

    const scan = await wait_for_finished_scan(page, store);
    assert_equal(scan.source, { kind: 'local', root: trees.local, host: null, port: null, username: null,
      keyPath: null, platform: null }, 'stored request');
    assert_equal([scan.files, scan.directories], [4, 2], 'stored counts');
    await page.find(`//h1[normalize-space(.)='local-tree']`);
    await check_explorer_against_store(page, store, scan);
  });
});

suite.test('a share scan of a second folder from the home page card', async () => {
  await with_program(async (page, store) => {
    await (await page.find("//button[.//strong[normalize-space(.)='Network share']]")).click();
    await page.find(NEW_SCAN);
    assert((await (await page.tab('Network share')).getAttribute('aria-selected')) === 'true', 'opens on the share');
    assert_equal(await page.value_of('Share path'), '', 'the share path starts empty');
    const placeholder = await (await page.field('Share path')).getAttribute('placeholder');
    assert_equal(placeholder, '/mnt/share/folder', 'placeholder');
    await page.text('Uses your existing permissions and mounted shares.', NEW_SCAN);
    const start = await page.button('Start scanning', NEW_SCAN);
    assert(!(await start.isEnabled()), 'no start without a path');

    // The backend's own refusal arrives in the dialog's notice; the dialog stays open with the field kept.
    await page.type_into('Share path', 'team/plan');
    await start.click();
    await page.wait_until(async () => (await (await page.find(`${NEW_SCAN}//*[@role='alert']`)).getText()).length > 0,
      'the refusal is shown');
    assert_equal(await page.value_of('Share path'), 'team/plan', 'the field keeps its text');
    assert_equal(store.scans().length, 0, 'no scan is stored');
    await page.screenshot('new-scan-share-refused');

    await page.type_into('Share path', `  ${trees.share}  `);
    await start.click();
    await page.gone(NEW_SCAN);
    const scan = await wait_for_finished_scan(page, store);
    const { kind, root, host } = scan.source;
    assert_equal([kind, root, host], ['share', trees.share, null], 'stored request');
    assert_equal([scan.files, scan.directories], [3, 1], 'stored counts');
    await check_explorer_against_store(page, store, scan);
  });
});

function fingerprint_of(public_key_file) {
  return execFileSync('ssh-keygen', ['-l', '-E', 'sha256', '-f', public_key_file], { encoding: 'utf8' }).split(' ')[1];
}

suite.test('an SSH scan of 127.0.0.1: verify, compare the fingerprint, trust, scan and browse', async () => {
  const sshd = await start_private_sshd();
  try {
    await with_program(async (page, store, profile) => {
      await open_new_scan(page);
      await (await page.tab('SSH connection')).click();
      assert_equal(await page.value_of('Remote starting folder'), '/', 'the Linux root');
      await page.type_into('Host', sshd.host);
      await page.type_into('Port', String(sshd.port));
      await page.type_into('Username', sshd.user);
      await (await page.button('Browse', NEW_SCAN)).click();
      await choose_file('Select SSH private key', sshd.key);
      await page.wait_until(async () => (await page.value_of('Private key')) === sshd.key, 'the key fills the field');
      await page.type_into('Remote starting folder', trees.remote);
      const start = await page.button('Start scanning', NEW_SCAN);
      assert(!(await start.isEnabled()), 'no start before the host is trusted');

      await page.screenshot('new-scan-ssh-filled');
      await (await page.button('Verify host', NEW_SCAN)).click();
      await page.wait_equal(async () => (await page.find(`${NEW_SCAN}//code`)).getText(),
        fingerprint_of(join(sshd.dir, 'host_ed25519_key.pub')), 'fingerprint shown');
      await page.text('Compare this fingerprint with a trusted source before saving it.', NEW_SCAN);
      const trust = () => page.button('Trust this host', NEW_SCAN);
      await page.wait_until(async () => (await trust()).isEnabled(),
        'the trust button is enabled once the probe is in');
      await page.screenshot('new-scan-ssh-probed');

      await (await trust()).click();
      await page.text('Host identity verified', NEW_SCAN);
      await page.gone(`${NEW_SCAN}//button[normalize-space(.)='Trust this host']`);
      const [, key_blob] = readFileSync(join(sshd.dir, 'host_ed25519_key.pub'), 'utf8').split(' ');
      const trusted = readFileSync(join(profile.data, 'known_hosts'), 'utf8');
      assert(trusted.includes(`[127.0.0.1]:${sshd.port} ssh-ed25519 ${key_blob}\n`), `known_hosts: ${trusted}`);
      await page.screenshot('new-scan-ssh-verified');

      await page.wait_until(async () => (await page.button('Start scanning', NEW_SCAN)).isEnabled(),
        'the start is enabled once trusted');
      await (await page.button('Start scanning', NEW_SCAN)).click();
      await page.gone(NEW_SCAN);
      const scan = await wait_for_finished_scan(page, store);
      assert_equal(scan.source, { kind: 'ssh', root: trees.remote, host: '127.0.0.1', port: sshd.port,
        username: sshd.user, keyPath: sshd.key, platform: 'linux' }, 'stored request');
      assert_equal([scan.files, scan.directories], [4, 2], 'stored counts');
      await check_explorer_against_store(page, store, scan);

      const docs = store.children(scan.id).find((child) => child.name === 'docs');
      const docs_tile = "//*[@aria-label='Storage treemap']//*[starts-with(@aria-label, 'Open folder docs,')]";
      await (await page.find(docs_tile)).click();
      await check_explorer_against_store(page, store, scan, docs.id);
      assert_equal(await shown_list_names(page), ['big.log', 'small.log'], 'the docs folder');
    });
  } finally {
    await sshd.stop();
  }
});

async function shown_issues(page) {
  return page.driver.executeScript(`
    return [...document.querySelectorAll('[role=dialog] li')].map((item) => ({
      path: item.children[1].textContent,
      kind: item.children[0].textContent,
      message: item.children[2].textContent,
    }))`);
}

suite.test('the issues dialog of names that are not valid UTF-8, page by page, as stored', async () => {
  await with_program(async (page, store) => {
    await open_new_scan(page);
    await page.type_into('Starting folder', trees.bad_names);
    await (await page.button('Start scanning', NEW_SCAN)).click();
    const scan = await wait_for_finished_scan(page, store);
    const stored = store.issues(scan.id);
    assert_equal([scan.issueCount, stored.length], [trees.bad_name_count, trees.bad_name_count], 'stored issues');
    assert(stored.every((issue) => issue.kind === 'nonUnicodeName' && issue.path.includes('\ufffd')), 'issue kinds');
    await page.wait_equal(() => shown_stat(page, 'Scan issues'), String(trees.bad_name_count), 'issue count shown');

    await (await page.find("//button[.//*[normalize-space(text())='Scan issues']]")).click();
    await page.find(ISSUES);
    await page.text(`${trees.bad_name_count} reported issues`, ISSUES);
    await page.wait_equal(() => shown_issues(page), stored.slice(0, 100), 'the first page of 100, as stored');
    await page.screenshot('issues-dialog');

    await (await page.button('Show more issues', ISSUES)).click();
    await page.wait_equal(() => shown_issues(page), stored, 'every issue as stored, in order');
    await page.gone(`${ISSUES}//button[normalize-space(.)='Show more issues']`);

    await (await page.button('Close dialog', ISSUES)).click();
    await page.gone(ISSUES);
  });
});

await suite.run();
