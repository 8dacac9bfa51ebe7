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

import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { performance } from 'node:perf_hooks';
import { UciProcess, median } from './uci_process.mjs';

const USAGE = 'usage: node bench/ttd.mjs [--threads 1,2,4,8] [--runs 3] [--hash 64] [--positions FILE] [--count N] [--depth D] -- ENGINE [ARGS...]';
const args = process.argv.slice(2);
const split = args.indexOf('--');
if (split < 0 || split === args.length - 1) {
  console.error(USAGE);
  process.exit(2);
}
const opts = { threads: '1,2,4,8', runs: '3', hash: '64', count: '0', depth: '0', positions: fileURLToPath(new URL('./ttd-positions.txt', import.meta.url)) };
for (let i = 0; i < split; i += 2) {
  const name = args[i].replace(/^--/, '');
  if (!args[i].startsWith('--') || !Object.hasOwn(opts, name) || i + 1 >= split) {
    console.error(USAGE);
    process.exit(2);
  }
  opts[name] = args[i + 1];
}
const engineCmd = args.slice(split + 1);
const threads = opts.threads.split(',').map(Number);
const runs = Number(opts.runs);
const positions = readFileSync(opts.positions, 'utf8')
  .split('\n')
  .map(l => l.trim())
  .filter(l => l && !l.startsWith('#'))
  .map(l => {
    const [depth, fen] = l.split(';');
    return { depth: Number(opts.depth) || Number(depth), fen: fen.trim() };
  })
  .slice(0, Number(opts.count) || undefined);

// One Threads value over every position: [{ ms, nodes }] in list order.
async function measure(n) {
  const e = new UciProcess(engineCmd);
  e.send('uci');
  await e.until('uciok');
  e.send(`setoption name Hash value ${opts.hash}`);
  e.send(`setoption name Threads value ${n}`);
  e.send('isready');
  await e.until('readyok');
  const out = [];
  for (const p of positions) {
    e.send('ucinewgame');
    e.send('isready');
    await e.until('readyok');
    e.send(`position fen ${p.fen}`);
    const start = performance.now();
    e.send(`go depth ${p.depth}`);
    const lines = await e.until('bestmove');
    const ms = performance.now() - start;
    let nodes = 0;
    for (const l of lines) {
      const m = / nodes (\d+)/.exec(l);
      if (m) nodes = Number(m[1]);
    }
    out.push({ ms, nodes });
  }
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
