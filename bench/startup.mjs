// Start-up and hash-size timings of one or more UCI engines, the engines
// taking turns run after run so that a slow spell of the machine hits them
// alike. For each engine, the median, lowest and highest of:
//   start    exec to "readyok" after "uci" and "isready" on a pipe
//   hash     "setoption name Hash value 1024" + "isready" to "readyok"
//   newgame  "ucinewgame" + "isready" to "readyok" with the 1024 MB table in
//            use (after a one-second search)
// Node.js 18 or newer, no packages.
//
//   node bench/startup.mjs [--runs 15] ENGINE [ENGINE...]

import { performance } from 'node:perf_hooks';
import { UciProcess, median } from './uci_process.mjs';

const args = process.argv.slice(2);
let runs = 15;
if (args[0] === '--runs') {
  runs = Number(args[1]);
  args.splice(0, 2);
}
if (args.length === 0) {
  console.error('usage: node bench/startup.mjs [--runs 15] ENGINE [ENGINE...]');
  process.exit(2);
}

async function timed(e, lines, prefix) {
  const t = performance.now();
  for (const l of lines) e.send(l);
  await e.until(prefix);
  return performance.now() - t;
}

async function measureStart(cmd) {
  const t = performance.now();
  const e = new UciProcess([cmd]);
  e.send('uci');
  e.send('isready');
  await e.until('readyok');
  const ms = performance.now() - t;
  await e.quit();
  return ms;
}

async function measureHash(cmd) {
  const e = new UciProcess([cmd]);
  await timed(e, ['uci', 'isready'], 'readyok');
  const hash = await timed(e, ['setoption name Hash value 1024', 'isready'], 'readyok');
  await timed(e, ['position startpos', 'go movetime 1000'], 'bestmove');
  const newgame = await timed(e, ['ucinewgame', 'isready'], 'readyok');
  await e.quit();
  return { hash, newgame };
}

// By argument position, so that an engine given twice is measured twice.
const results = args.map(() => ({ start: [], hash: [], newgame: [] }));
const indices = args.map((_, i) => i);
for (let r = 0; r < runs; ++r) {
  const order = r % 2 ? [...indices].reverse() : indices;
  for (const i of order) {
    const res = results[i];
    res.start.push(await measureStart(args[i]));
    const h = await measureHash(args[i]);
    res.hash.push(h.hash);
    res.newgame.push(h.newgame);
  }
}
args.forEach((cmd, i) => {
  const res = results[i];
  const fmt = xs => `${median(xs).toFixed(1)} ms (${Math.min(...xs).toFixed(1)}-${Math.max(...xs).toFixed(1)})`;
  console.log(`${cmd}: start ${fmt(res.start)}, hash ${fmt(res.hash)}, newgame ${fmt(res.newgame)}, ${runs} runs`);
});
