// Proportional set size (PSS) per process in MiB, and the anonymous part of it: the shared libraries' pages
// are divided among every process that maps them, other programs' included, while the anonymous pages are the
// program's own. Processes are keyed by their name, or by the role that `role_of(name)` gives them.
import { readFileSync } from 'node:fs';

export function pss_by_process(pids, role_of = (name) => name) {
  const found = {};
  const add = (key, kib) => (found[key] = Math.round(((found[key] ?? 0) + kib / 1024) * 10) / 10);
  for (const pid of pids) {
    try {
      const name = role_of(readFileSync(`/proc/${pid}/comm`, 'utf8').trim());
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      add(name, Number(rollup.match(/^Pss:\s+(\d+) kB/m)[1]));
      add(`${name} anon`, Number(rollup.match(/^Pss_Anon:\s+(\d+) kB/m)[1]));
    } catch {
      // ended meanwhile
    }
  }
  found.total = Math.round(Object.entries(found).filter(([key]) => !key.endsWith(' anon'))
    .reduce((sum, [, mib]) => sum + mib, 0) * 10) / 10;
  return found;
}
