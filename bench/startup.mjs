// Start-up and hash-size timings of one or more UCI engines, the engines
// taking turns run after run so that a slow spell of the machine hits them
// alike. For each engine, the median, lowest and highest of:
//   start    exec to "readyok" after "uci" and "isready" on a pipe
//   cpu      processor time of the whole process tree for "uci", "isready"
//            and "quit": the engine is run by bash, which reaps it and
//            reports its children's rusage (the engine's own reaped
//            children included) with "times"
//   hash     "setoption name Hash value 1024" + "isready" to "readyok"
//   newgame  "ucinewgame" + "isready" to "readyok" with the 1024 MB table in
//            use (after a one-second search)
// Node.js 18 or newer, no packages.
//
//   node bench/startup.mjs [--runs 15] ENGINE [ENGINE...]

import { spawn } from 'node:child_process';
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

// Milliseconds of user plus system time of the engine and everything it
// started, from bash's "times" (its second line: the children's).
function measureCpu(cmd) {
  return new Promise((resolve, reject) => {
    const p = spawn('bash', ['-c', '"$0"; times >&2', cmd], { stdio: ['pipe', 'ignore', 'pipe'] });
    let err = '';
    p.stderr.on('data', d => { err += d.toString(); });
    p.on('error', reject);
    p.on('close', () => {
      const lines = err.trim().split('\n');
      const m = /(\d+)m([\d.]+)s\s+(\d+)m([\d.]+)s/.exec(lines[lines.length - 1] || '');
      if (!m) return reject(new Error(`no times from bash for ${cmd}: ${err}`));
      resolve((Number(m[1]) * 60 + Number(m[2]) + Number(m[3]) * 60 + Number(m[4])) * 1000);
    });
    p.stdin.on('error', () => {});
    p.stdin.end('uci\nisready\nquit\n');
  });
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
const results = args.map(() => ({ start: [], cpu: [], hash: [], newgame: [] }));
const indices = args.map((_, i) => i);
for (let r = 0; r < runs; ++r) {
  const order = r % 2 ? [...indices].reverse() : indices;
  for (const i of order) {
    const res = results[i];
    res.start.push(await measureStart(args[i]));
    res.cpu.push(await measureCpu(args[i]));
    const h = await measureHash(args[i]);
    res.hash.push(h.hash);
    res.newgame.push(h.newgame);
  }
}
args.forEach((cmd, i) => {
  const res = results[i];
  const fmt = xs => `${median(xs).toFixed(1)} ms (${Math.min(...xs).toFixed(1)}-${Math.max(...xs).toFixed(1)})`;
  console.log(`${cmd}: start ${fmt(res.start)}, cpu ${fmt(res.cpu)}, hash ${fmt(res.hash)}, ` +
    `newgame ${fmt(res.newgame)}, ${runs} runs`);
});
