import { execFileSync } from 'node:child_process';
import { By, make_profile, remove_profile, start_program, wait_click } from './harness.mjs';
const binary = process.argv[2];
const profile = make_profile();
const program = await start_program({ binary, profile });
const d = program.driver;
await new Promise((r) => setTimeout(r, 2000));
const pids = program.pids();
for (const pid of pids) {
  let cmd = ''; try { cmd = execFileSync('cat', [`/proc/${pid}/cmdline`]).toString(); } catch {}
  if (cmd.includes('WebKitWebProcess')) { console.log('killing', pid); process.kill(pid, 'SIGKILL'); }
}
await new Promise((r) => setTimeout(r, 3000));
try { await wait_click(d, By.css('[aria-label="Dark theme"]'), 'Dark theme', 8000); console.log('clicked dark'); } catch (e) { console.log(e.message); }
try { await wait_click(d, By.css('.new-scan'), 'new scan', 8000); console.log('clicked new scan'); } catch (e) { console.log(e.message); }
console.log(await d.executeScript('return innerWidth + "x" + innerHeight'));
await program.stop();
remove_profile(profile);
