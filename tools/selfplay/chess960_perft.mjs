// Perft of Chess960 start positions: the engine's "go perft" with
// UCI_Chess960 on against the rules library's count, position by position.
//
//   node chess960_perft.mjs [--sample N] [--seed S] [--depth D] [--walk P] [--format shredder|xfen] -- ENGINE [ARGS...]
//
// --sample: how many of the 960 positions, drawn without repetition by a
// seeded generator (default 200; 960 takes them all); --walk: random legal
// plies played from each start before counting (default 0), which brings
// castling within reach of a shallow count. Prints every mismatch and a
// summary line; exits 1 on any mismatch.

import { Chess } from 'chessops/chess';
import { parseFen, makeFen } from 'chessops/fen';
import { perft } from 'chessops/debug';
import { UciProcess } from '../../bench/uci_process.mjs';
import { startFen } from './chess960_positions.mjs';

const USAGE = 'usage: node chess960_perft.mjs [--sample N] [--seed S] [--depth D] [--walk P] ' +
  '[--format shredder|xfen] -- ENGINE [ARGS...]';
const args = process.argv.slice(2);
const split = args.indexOf('--');
if (split < 0 || split === args.length - 1) {
  console.error(USAGE);
  process.exit(2);
}
const opts = { sample: 200, seed: 1, depth: 4, walk: 0, format: 'shredder' };
for (let i = 0; i < split; i += 2) {
  const name = args[i].replace(/^--/, '');
  if (!(name in opts) || i + 1 >= split) {
    console.error(USAGE);
    process.exit(2);
  }
  opts[name] = name === 'format' ? args[i + 1] : Number(args[i + 1]);
}

// A small seeded generator (xorshift32), so that a sample can be drawn again.
let state = (opts.seed >>> 0) || 1;
function random(n) {
  state ^= state << 13; state >>>= 0;
  state ^= state >>> 17;
  state ^= state << 5; state >>>= 0;
  return state % n;
}

const numbers = Array.from({ length: 960 }, (_, i) => i);
for (let i = numbers.length - 1; i > 0; --i) {
  const j = random(i + 1);
  [numbers[i], numbers[j]] = [numbers[j], numbers[i]];
}
const sample = numbers.slice(0, Math.min(960, opts.sample)).sort((a, b) => a - b);

const engine = new UciProcess(args.slice(split + 1));
engine.send('uci');
await engine.until('uciok');
engine.send('setoption name UCI_Chess960 value true');

let mismatches = 0, total = 0;
const began = Date.now();
for (const n of sample) {
  const pos = Chess.fromSetup(parseFen(startFen(n, opts.format)).unwrap()).unwrap();
  for (let ply = 0; ply < opts.walk; ++ply) {
    const moves = [];
    for (const [from, dests] of pos.allDests()) for (const to of dests) moves.push({ from, to });
    if (!moves.length) break;
    const m = moves[random(moves.length)];
    if (pos.board.pawn.has(m.from) && (m.to >> 3 === 0 || m.to >> 3 === 7)) m.promotion = 'queen';
    pos.play(m);
  }
  // Shredder-FEN from the library whatever the start's format: after a walk
  // an X-FEN field may need a file letter anyway.
  const fen = opts.walk ? makeFen(pos.toSetup(), { shredder: opts.format === 'shredder' }) : startFen(n, opts.format);
  const expected = perft(pos, opts.depth, false);
  engine.send(`position fen ${fen}`);
  engine.send(`go perft ${opts.depth}`);
  const lines = await engine.until('Nodes searched');
  const refused = lines.find(l => l.startsWith('info string'));
  const got = Number(lines[lines.length - 1].split(':')[1]);
  total += expected;
  if (refused || got !== expected) {
    ++mismatches;
    console.log(`position ${n}: ${fen}: engine ${got}, library ${expected}${refused ? ` (${refused})` : ''}`);
  }
}
engine.send('quit');
console.log(`${sample.length} positions at depth ${opts.depth}` + (opts.walk ? ` after ${opts.walk} random plies` : '') +
  `, ${total} leaf nodes, ${mismatches} mismatches (${((Date.now() - began) / 1000).toFixed(1)} s)`);
process.exit(mismatches ? 1 : 0);
