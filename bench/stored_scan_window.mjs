// The window started on a copy of a stored scan's data folder, for the benchmarks of a long session, and the web
// process's anonymous memory as they read it.
import { copyFileSync, existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { make_profile, start_program } from '../web/e2e/harness.mjs';
import { pss_by_process } from './process_memory.mjs';

// A fresh profile whose data folder holds a copy of `data_folder`'s store (never written), and the program on it.
export async function start_on_stored_scans(binary, data_folder, prefix) {
  const profile = make_profile(prefix);
  mkdirSync(profile.data, { recursive: true });
  for (const name of ['scans.db', 'scans.db-wal', 'scans.db-shm']) {
    if (existsSync(join(data_folder, name))) copyFileSync(join(data_folder, name), join(profile.data, name));
  }
  const program = await start_program({ binary, profile });
  const web_anon = () => {
    const web = program.pids().filter((pid) => readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces'));
    return pss_by_process(web)['WebKitWebProces anon'];
  };
  return { profile, program, web_anon };
}
