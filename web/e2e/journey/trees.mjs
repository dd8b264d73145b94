// The folders a person scans in the journey: a prepared tree with known sizes and one name that is not valid
// UTF-8 (so the scan has an issue), and a large tree whose scan runs long enough to be watched and stopped.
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
    // Empty files: hundreds of thousands of them cost inodes only, no disk blocks.
    for (let file = 0; file < files_per_folder; file++) writeFileSync(join(at, `file-${file}.txt`), '');
  }
}

export function make_journey_trees({ folders = 1500, files_per_folder = 250 } = {}) {
  const base = make_scratch('kestova-journey-');
  const trees = { base, prepared: join(base, 'prepared'), large: join(base, 'large'), export: join(base, 'report.json') };
  write_prepared(trees.prepared);
  write_large(trees.large, folders, files_per_folder);
  return trees;
}
