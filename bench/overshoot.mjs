// How far the answers to "go movetime T" overshoot T: every position of a
// list searched --rounds times, the time from writing "go" to reading
// "bestmove" measured here. Prints the median, the 99th percentile and the
// worst. Node.js 18 or newer, no packages. Run it under taskset beside a
// busy loop to see a loaded machine.
//
//   node bench/overshoot.mjs [--movetime 150] [--rounds 10] [--threads 2] [--hash 16]
//        [--positions FILE] [--count 16] -- ENGINE [ARGS...]

import { performance } from 'node:perf_hooks';
import { parseOptions, readPositions, startEngine, DEFAULT_POSITIONS } from './uci_process.mjs';

const USAGE = 'usage: node bench/overshoot.mjs [--movetime 150] [--rounds 10] [--threads 2] [--hash 16] ' +
  '[--positions FILE] [--count 16] -- ENGINE [ARGS...]';
const { opts, rest: engineCmd } = parseOptions(process.argv.slice(2),
  { movetime: '150', rounds: '10', threads: '2', hash: '16', count: '16', positions: DEFAULT_POSITIONS }, USAGE);
const fens = readPositions(opts.positions, opts.count).map(p => p.fen);

const e = await startEngine(engineCmd, opts.hash, opts.threads);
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
