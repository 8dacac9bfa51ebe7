// How far the answers to "go movetime T" overshoot T: every position of a
// list searched --rounds times, the time from writing "go" to reading
// "bestmove" measured here. Prints the median, the 99th percentile and the
// worst. Node.js 18 or newer, no packages. Run it under taskset beside a
// busy loop to see a loaded machine.
//
//   node bench/overshoot.mjs [--movetime 150] [--rounds 10] [--threads 2] [--hash 16]
//        [--positions FILE] [--count 16] -- ENGINE [ARGS...]

import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { performance } from 'node:perf_hooks';
import { UciProcess } from './uci_process.mjs';

const USAGE = 'usage: node bench/overshoot.mjs [--movetime 150] [--rounds 10] [--threads 2] [--hash 16] ' +
  '[--positions FILE] [--count 16] -- ENGINE [ARGS...]';
const args = process.argv.slice(2);
const split = args.indexOf('--');
if (split < 0 || split === args.length - 1) {
  console.error(USAGE);
  process.exit(2);
}
const opts = { movetime: '150', rounds: '10', threads: '2', hash: '16', count: '16', positions: fileURLToPath(new URL('./ttd-positions.txt', import.meta.url)) };
for (let i = 0; i < split; i += 2) {
  const name = args[i].replace(/^--/, '');
  if (!args[i].startsWith('--') || !Object.hasOwn(opts, name) || i + 1 >= split) {
    console.error(USAGE);
    process.exit(2);
  }
  opts[name] = args[i + 1];
}
const fens = readFileSync(opts.positions, 'utf8')
  .split('\n')
  .map(l => l.trim())
  .filter(l => l && !l.startsWith('#'))
  .map(l => l.split(';')[1].trim())
  .slice(0, Number(opts.count) || undefined);

const e = new UciProcess(args.slice(split + 1));
e.send('uci');
await e.until('uciok');
e.send(`setoption name Hash value ${opts.hash}`);
e.send(`setoption name Threads value ${opts.threads}`);
e.send('isready');
await e.until('readyok');
const times = [];
for (let r = 0; r < Number(opts.rounds); ++r)
  for (const fen of fens) {
    e.send(`position fen ${fen}`);
    const start = performance.now();
    e.send(`go movetime ${opts.movetime}`);
    await e.until('bestmove');
    times.push(performance.now() - start);
  }
await e.quit();
times.sort((a, b) => a - b);
const at = q => times[Math.min(times.length - 1, Math.floor(q * times.length))];
console.log(`${times.length} searches of movetime ${opts.movetime} at Threads ${opts.threads}: ` +
  `median ${at(0.5).toFixed(1)} ms, 99th percentile ${at(0.99).toFixed(1)} ms, worst ${times.at(-1).toFixed(1)} ms`);
