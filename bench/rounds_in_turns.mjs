// What the window benchmarks share: the builds measured in turns, round by round, so that a machine whose load
// drifts weighs on each alike; and a program started on a scan that the benchmark holds.
import { readFileSync } from 'node:fs';
import { hold_scan, make_profile, remove_profile, start_program } from '../web/e2e/harness.mjs';
import { median } from './median.mjs';

// Runs `one_round(binary)` for every build in turns, `rounds` times, printing each reading as one JSON line.
// Answers the readings of each build, in the order of `binaries`.
export async function rounds_in_turns(rounds, binaries, one_round) {
  const results = binaries.map(() => []);
  for (let round = 0; round < rounds; round++) {
    for (const [index, binary] of binaries.entries()) {
      const line = { round, ...(await one_round(binary)) };
      results[index].push(line);
      console.log(JSON.stringify(line));
    }
  }
  return results;
}

// Starts the program with a scan of `root` held at the listings `at`, runs `body(program, hold)`, and stops it all.
export async function with_held_program({ binary, root, at, prefix }, body) {
  const hold = hold_scan({ binary, root, at });
  const profile = make_profile(prefix);
  const program = await start_program({ binary, profile, env: hold.env });
  try {
    await program.driver.manage().setTimeouts({ script: 120000 });
    return await body(program, hold);
  } finally {
    hold.release_all();
    await program.stop();
    remove_profile(profile);
  }
}

export const load_average = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

// Prints one JSON line per build: the median of each named reading over its rounds, and the load.
export function print_medians(binaries, results, readings) {
  for (const [index, binary] of binaries.entries()) {
    const medians = Object.entries(readings).map(([name, read]) => [name, median(results[index].map(read))]);
    console.log(JSON.stringify({ binary, ...Object.fromEntries(medians), load: load_average() }));
  }
}
