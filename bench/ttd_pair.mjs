// Time to depth of two engine commands in pairs: each pair searches every
// position of the list with A and with B (the order alternating from pair
// to pair, "ucinewgame" before each position) at one Threads value, and
// gives B's speedup over A (A's total time over B's) and the nps ratio. Prints
// each pair's ratios and their medians. Node.js 18 or newer, no packages.
//
//   node bench/ttd_pair.mjs [--threads 4] [--pairs 3] [--hash 128] [--positions FILE]
//        [--count 16] [--depth 17] -- ENGINE_A [ARGS...] --vs ENGINE_B [ARGS...]

import { median, parseOptions, readPositions, startEngine, timeToDepth, DEFAULT_POSITIONS } from './uci_process.mjs';

const USAGE = 'usage: node bench/ttd_pair.mjs [--threads 4] [--pairs 3] [--hash 128] [--positions FILE] ' +
  '[--count 16] [--depth 17] -- ENGINE_A [ARGS...] --vs ENGINE_B [ARGS...]';
const { opts, rest } = parseOptions(process.argv.slice(2),
  { threads: '4', pairs: '3', hash: '128', count: '16', depth: '17', positions: DEFAULT_POSITIONS }, USAGE);
const vs = rest.indexOf('--vs');
if (vs < 1 || vs === rest.length - 1) {
  console.error(USAGE);
  process.exit(2);
}
const engines = { A: rest.slice(0, vs), B: rest.slice(vs + 1) };
const positions = readPositions(opts.positions, opts.count, opts.depth);

// One engine over every position: total milliseconds and nodes.
async function measure(cmd) {
  const e = await startEngine(cmd, opts.hash, opts.threads);
  const got = await timeToDepth(e, positions);
  await e.quit();
  return { ms: got.reduce((a, x) => a + x.ms, 0), nodes: got.reduce((a, x) => a + x.nodes, 0) };
}

const speed = [], nps = [];
for (let r = 0; r < Number(opts.pairs); ++r) {
  const got = {};
  for (const k of r % 2 ? ['B', 'A'] : ['A', 'B']) got[k] = await measure(engines[k]);
  speed.push(got.A.ms / got.B.ms);
  nps.push((got.B.nodes / got.B.ms) / (got.A.nodes / got.A.ms));
  console.log(`pair ${r + 1}: A ${(got.A.ms / 1000).toFixed(2)} s ${Math.round(got.A.nodes * 1000 / got.A.ms)} nps, ` +
    `B ${(got.B.ms / 1000).toFixed(2)} s ${Math.round(got.B.nodes * 1000 / got.B.ms)} nps; ` +
    `speedup ${speed.at(-1).toFixed(3)}, nps ratio ${nps.at(-1).toFixed(3)}`);
}
console.log(`threads ${opts.threads}, ${positions.length} positions: median speedup of B ${median(speed).toFixed(3)}, median nps ratio ${median(nps).toFixed(3)}`);
