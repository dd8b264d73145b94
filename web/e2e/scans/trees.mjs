// The folder trees the scans read. Sizes differ so that the list order (largest first) is fixed.
import { chmodSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { make_scratch } from '../harness.mjs';

function write_tree(root, files) {
  for (const [path, bytes] of Object.entries(files)) {
    const at = join(root, path);
    mkdirSync(join(at, '..'), { recursive: true });
    writeFileSync(at, 'k'.repeat(bytes));
  }
}

// Names that are not valid UTF-8: each holds the bytes 0xff 0xfe, and stays unique once they are replaced.
function write_bad_names(root, count) {
  mkdirSync(root, { recursive: true });
  for (let index = 0; index < count; index++) {
    const name = Buffer.concat([Buffer.from(`bad-${String(index).padStart(3, '0')}-`), Buffer.from([0xff, 0xfe])]);
    writeFileSync(Buffer.concat([Buffer.from(`${root}/`), name]), 'x');
  }
  writeFileSync(join(root, 'fine.txt'), 'fine');
}

export function make_trees() {
  const base = make_scratch('kestova-scans-');
  // The remote scan logs in as the non-root test user, who must be able to walk its tree.
  chmodSync(base, 0o755);
  const trees = {
    base,
    local: join(base, 'local-tree'),
    share: join(base, 'share-tree'),
    remote: join(base, 'remote-tree'),
    bad_names: join(base, 'bad-names'),
    bad_name_count: 150,
  };
  write_tree(trees.local, { 'docs/report.txt': 5000, 'docs/notes.txt': 300, 'photos/a.jpg': 9000, 'readme.md': 40 });
  write_tree(trees.share, { 'team/plan.txt': 700, 'team/budget.csv': 1200, 'archive.zip': 2500 });
  write_tree(trees.remote, { 'docs/big.log': 8000, 'docs/small.log': 100, 'src/main.py': 600, 'todo.txt': 20 });
  write_bad_names(trees.bad_names, trees.bad_name_count);
  return trees;
}
