// Checks the running Node.js against the engine ranges that the page's lock file records, before anything is
// installed from it:  node scripts/node_engines.cjs web/package-lock.json
// Prints one line and exits 1 when the version is too old. Plain CommonJS without newer syntax, because its whole
// job is to run on a Node.js that may be too old for everything else.
'use strict';
const fs = require('fs');

function parse_version(text) {
  const match = /^v?(\d+)(?:\.(\d+|[xX*]))?(?:\.(\d+|[xX*]))?/.exec(text.trim());
  if (!match) return null;
  const part = (value) => (value === undefined || /[xX*]/.test(value) ? null : Number(value));
  return [Number(match[1]), part(match[2]), part(match[3])];
}

function compare(a, b) {
  for (let i = 0; i < 3; i++) if (a[i] !== b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

const filled = (v) => [v[0], v[1] === null ? 0 : v[1], v[2] === null ? 0 : v[2]];

// The first version above every version that the partial one names: 1.2 → 1.3.0, 1 → 2.0.0.
function above(v) {
  if (v[1] === null) return [v[0] + 1, 0, 0];
  if (v[2] === null) return [v[0], v[1] + 1, 0];
  return [v[0], v[1], v[2] + 1];
}

// One comparator as the lowest allowed version and the first version no longer allowed (either may be absent).
function bounds(comparator) {
  const match = /^(\^|~|>=|<=|>|<|=)?(.*)$/.exec(comparator);
  const operator = match[1] || '=';
  const v = parse_version(match[2]);
  if (v === null) return { low: null, high: null };
  const low = filled(v);
  switch (operator) {
    case '^':
      if (low[0] > 0 || v[1] === null) return { low, high: [low[0] + 1, 0, 0] };
      if (low[1] > 0 || v[2] === null) return { low, high: [0, low[1] + 1, 0] };
      return { low, high: [0, 0, low[2] + 1] };
    case '~':
      return { low, high: v[1] === null ? [low[0] + 1, 0, 0] : [low[0], low[1] + 1, 0] };
    case '>=':
      return { low, high: null };
    case '>':
      return { low: above(v), high: null };
    case '<':
      return { low: null, high: low };
    case '<=':
      return { low: null, high: above(v) };
    default:
      return { low, high: above(v) };
  }
}

function satisfies_comparators(version, comparators) {
  return comparators.every((comparator) => {
    const { low, high } = bounds(comparator);
    return (low === null || compare(version, low) >= 0) && (high === null || compare(version, high) < 0);
  });
}

// A range as npm writes it: alternatives joined by "||", each a list of comparators or a hyphen range.
function satisfies(version, range) {
  return range.split('||').some((alternative) => {
    const text = alternative.trim().replace(/(\^|~|>=|<=|>|<|=)\s+/g, '$1');
    if (text === '' || text === '*') return true;
    const hyphen = /^(\S+)\s+-\s+(\S+)$/.exec(text);
    if (hyphen) return satisfies_comparators(version, ['>=' + hyphen[1], '<=' + hyphen[2]]);
    return satisfies_comparators(version, text.split(/\s+/));
  });
}

// Packages for another system or processor are never installed here, so their ranges do not count.
function installs_here(entry) {
  const allowed = (list, value) => {
    if (!Array.isArray(list)) return true;
    if (list.includes('!' + value)) return false;
    const named = list.filter((item) => !item.startsWith('!'));
    return named.length === 0 || named.includes(value);
  };
  return allowed(entry.os, process.platform) && allowed(entry.cpu, process.arch);
}

// The packages whose range the version does not meet, each with its range.
function unmet_packages(lock, version) {
  const unmet = [];
  for (const [path, entry] of Object.entries(lock.packages || {})) {
    const range = entry.engines && entry.engines.node;
    if (typeof range !== 'string' || !installs_here(entry) || satisfies(version, range)) continue;
    unmet.push({ name: path.slice(path.lastIndexOf('node_modules/') + 'node_modules/'.length), range });
  }
  return unmet;
}

// The toolchain's own names tell a reader the most; any unmet package stands in when none of them is.
const WELL_KNOWN = ['vite', 'vitest', 'jsdom', '@vitejs/plugin-react'];

function main() {
  const lock = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
  const unmet = unmet_packages(lock, filled(parse_version(process.version)));
  if (unmet.length === 0) return 0;
  const known = WELL_KNOWN.map((name) => unmet.find((item) => item.name === name)).filter(Boolean);
  const example = known[0] || unmet[0];
  console.log(`bootstrap: Node.js ${process.version} (${process.execPath}) is too old for the page's packages: `
    + `${unmet.length} of them need a newer one, such as ${example.name} (node ${example.range}). `
    + 'Install Node.js 20.19 or newer first, first on the PATH, then run this again.');
  return 1;
}

process.exitCode = main();
