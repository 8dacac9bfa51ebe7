// Time to depth of two engine commands in pairs: each pair searches every
// position of the list with A and with B (the order alternating from pair
// to pair, "ucinewgame" before each position) at one Threads value, and
// gives B's speedup over A (A's total time over B's) and the nps ratio. Prints
// each pair's ratios and their medians. Node.js 18 or newer, no packages.
//
//   node bench/ttd_pair.mjs [--threads 4] [--pairs 3] [--hash 128] [--positions FILE]
//        [--count 16] [--depth 17] -- ENGINE_A [ARGS...] --vs ENGINE_B [ARGS...]

import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { performance } from 'node:perf_hooks';
import { UciProcess, median } from './uci_process.mjs';

const USAGE = 'usage: node bench/ttd_pair.mjs [--threads 4] [--pairs 3] [--hash 128] [--positions FILE] ' +
  '[--count 16] [--depth 17] -- ENGINE_A [ARGS...] --vs ENGINE_B [ARGS...]';
const args = process.argv.slice(2);
const split = args.indexOf('--');
const vs = args.indexOf('--vs');
if (split < 0 || vs < split + 2 || vs === args.length - 1) {
  console.error(USAGE);
  process.exit(2);
}
const opts = { threads: '4', pairs: '3', hash: '128', count: '16', depth: '17', positions: fileURLToPath(new URL('./ttd-positions.txt', import.meta.url)) };
for (let i = 0; i < split; i += 2) {
  const name = args[i].replace(/^--/, '');
  if (!args[i].startsWith('--') || !Object.hasOwn(opts, name) || i + 1 >= split) {
    console.error(USAGE);
    process.exit(2);
  }
  opts[name] = args[i + 1];
}
const engines = { A: args.slice(split + 1, vs), B: args.slice(vs + 1) };
const positions = readFileSync(opts.positions, 'utf8')
  .split('\n')
  .map(l => l.trim())
  .filter(l => l && !l.startsWith('#'))
  .map(l => ({ depth: Number(opts.depth) || Number(l.split(';')[0]), fen: l.split(';')[1].trim() }))
  .slice(0, Number(opts.count) || undefined);

// One engine over every position: total milliseconds and nodes.
async function measure(cmd) {
  const e = new UciProcess(cmd);
  e.send('uci');
  await e.until('uciok');
  e.send(`setoption name Hash value ${opts.hash}`);
  e.send(`setoption name Threads value ${opts.threads}`);
  e.send('isready');
  await e.until('readyok');
  let ms = 0, nodes = 0;
  for (const p of positions) {
    e.send('ucinewgame');
    e.send('isready');
    await e.until('readyok');
    e.send(`position fen ${p.fen}`);
    const start = performance.now();
    e.send(`go depth ${p.depth}`);
    const lines = await e.until('bestmove');
    ms += performance.now() - start;
    let n = 0;
    for (const l of lines) {
      const m = / nodes (\d+)/.exec(l);
      if (m) n = Number(m[1]);
    }
    nodes += n;
  }
  await e.quit();
  return { ms, nodes };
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
