// What the program has stored, read with sqlite3 beside the running window. (The command console is no
// use here: it opens the store as a start does, and that closes a running scan as interrupted.)
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';

function checked_id(scanId) {
  if (!/^[0-9a-f-]{36}$/.test(scanId)) throw new Error(`not a scan id: ${scanId}`);
  return scanId;
}

export function store_reader(data_dir) {
  const infos = (query) => {
    const database = join(data_dir, 'scans.db');
    const output = execFileSync('sqlite3', ['-readonly', '-bail', '-cmd', '.timeout 10000', database, query],
      { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
    return output.split('\n').filter((line) => line !== '').map((line) => JSON.parse(line));
  };
  return {
    // Newest first, as the scan list is.
    scans: () => infos('SELECT info FROM scans ORDER BY started DESC'),
    // A folder's children in the list's order: largest first, then by name.
    children: (scanId, nodeId = 0) => infos(`SELECT info FROM nodes WHERE scan_id = '${checked_id(scanId)}'
      AND parent_id = ${Number(nodeId)} ORDER BY length(logical) DESC, logical DESC, name COLLATE NOCASE, id`),
    issues: (scanId) => infos(`SELECT info FROM issues WHERE scan_id = '${checked_id(scanId)}' ORDER BY id`),
  };
}
