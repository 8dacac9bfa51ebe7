// Time to depth of the parallel search: every position of a list searched to
// its fixed depth with "ucinewgame" before it, at several Threads values,
// the order of the values alternating from run to run. Prints per value the
// total time, nodes and nodes per second, and against the first value the
// speedup (time ratio), the node ratio and the nps ratio, each as the median
// over the positions and runs. Node.js 18 or newer, no packages.
//
//   node bench/ttd.mjs [--threads 1,2,4,8] [--runs 3] [--hash 64] [--positions FILE]
//        [--count N] [--depth D] -- ENGINE [ARGS...]
//
// FILE holds "depth;FEN" lines (bench/ttd-positions.txt by default); --count
// takes its first N positions, --depth searches each to D in place of its own.

import { median, parseOptions, readPositions, startEngine, timeToDepth, DEFAULT_POSITIONS } from './uci_process.mjs';

const USAGE = 'usage: node bench/ttd.mjs [--threads 1,2,4,8] [--runs 3] [--hash 64] [--positions FILE] [--count N] [--depth D] -- ENGINE [ARGS...]';
const { opts, rest: engineCmd } = parseOptions(process.argv.slice(2),
  { threads: '1,2,4,8', runs: '3', hash: '64', count: '0', depth: '0', positions: DEFAULT_POSITIONS }, USAGE);
const threads = opts.threads.split(',').map(Number);
const runs = Number(opts.runs);
const positions = readPositions(opts.positions, opts.count, opts.depth);

// One Threads value over every position: [{ ms, nodes }] in list order.
async function measure(n) {
  const e = await startEngine(engineCmd, opts.hash, n);
  const out = await timeToDepth(e, positions);
  await e.quit();
  return out;
}

const results = new Map(threads.map(n => [n, []]));   // n -> per run, per position
for (let r = 0; r < runs; ++r) {
  const order = r % 2 ? [...threads].reverse() : threads;
  for (const n of order) {
    const got = await measure(n);
    results.get(n).push(got);
    const total = got.reduce((a, x) => a + x.ms, 0);
    console.error(`run ${r + 1} threads ${n}: ${(total / 1000).toFixed(2)} s`);
  }
}

const base = threads[0];
for (const n of threads) {
  const all = results.get(n).flat();
  const ms = all.reduce((a, x) => a + x.ms, 0);
  const nodes = all.reduce((a, x) => a + x.nodes, 0);
  let line = `threads ${n}: ${(ms / 1000 / runs).toFixed(2)} s per run, ${Math.round(nodes / runs)} nodes, ${Math.round((nodes * 1000) / ms)} nps`;
  if (n !== base) {
    const speed = [], nodeRatio = [], npsRatio = [];
    for (let r = 0; r < runs; ++r)
      for (let i = 0; i < positions.length; ++i) {
        const a = results.get(base)[r][i], b = results.get(n)[r][i];
        speed.push(a.ms / b.ms);
        nodeRatio.push(b.nodes / a.nodes);
        npsRatio.push((b.nodes / b.ms) / (a.nodes / a.ms));
      }
    line += `; median speedup ${median(speed).toFixed(2)}, node ratio ${median(nodeRatio).toFixed(2)}, nps ratio ${median(npsRatio).toFixed(2)}`;
  }
  console.log(line);
}
