// The folders a person scans in the journey: a prepared tree with known sizes and one name that is not valid
// UTF-8 (so the scan has an issue), and a tree of equal folders whose scan the test holds running (hold_scan) while
// it watches and stops it.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { make_scratch } from '../harness.mjs';

// Sizes differ so that the largest-first order of every folder is fixed.
const PREPARED_FILES = {
  'photos/beach.jpg': 90000,
  'photos/hills.jpg': 60000,
  'music/song.mp3': 120000,
  'docs/report.txt': 50000,
  'docs/drafts/plan.txt': 8000,
  'docs/notes.txt': 3000,
  'readme.md': 40,
};

function write_prepared(root) {
  for (const [path, bytes] of Object.entries(PREPARED_FILES)) {
    mkdirSync(join(root, path, '..'), { recursive: true });
    writeFileSync(join(root, path), 'k'.repeat(bytes));
  }
  writeFileSync(Buffer.concat([Buffer.from(`${root}/odd-`), Buffer.from([0xff, 0xfe])]), 'x');
  mkdirSync(join(root, 'empty'));
}

function write_large(root, folders, files_per_folder) {
  for (let folder = 0; folder < folders; folder++) {
    const at = join(root, `folder-${String(folder).padStart(4, '0')}`);
    mkdirSync(at, { recursive: true });
    // One byte each: a folder listed to its end outweighs one still being listed, so it leads the tree's rows.
    for (let file = 0; file < files_per_folder; file++) writeFileSync(join(at, `file-${file}.txt`), 'k');
  }
}

export const LARGE_FILES_PER_FOLDER = 250;

export function make_journey_trees({ folders = 12, files_per_folder = LARGE_FILES_PER_FOLDER } = {}) {
  const base = make_scratch('kestova-journey-');
  const trees = { base, prepared: join(base, 'prepared'), large: join(base, 'large'), export: join(base, 'report.json') };
  write_prepared(trees.prepared);
  write_large(trees.large, folders, files_per_folder);
  return trees;
}
