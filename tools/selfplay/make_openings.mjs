// Makes an openings file for selfplay.mjs: random legal lines of a few
// plies from the start position, kept when a judging engine scores them as
// balanced. The same seed and engine give the same file, so two matches
// meant to be compared can be played from exactly the same openings.
//
//   node make_openings.mjs [--count N] [--plies N] [--seed N] [--depth N]
//        [--margin CP] -- ENGINE [ARGS...] > openings.txt

import { spawn } from 'node:child_process';
import { Chess } from 'chessops/chess';
import { parseFen, INITIAL_FEN } from 'chessops/fen';
import { makeUci } from 'chessops/util';

const USAGE = 'usage: node make_openings.mjs [--count N] [--plies N] [--seed N] [--depth N] [--margin CP] ' +
  '-- ENGINE [ARGS...]';
const args = process.argv.slice(2);
const split = args.indexOf('--');
if (split < 0 || split === args.length - 1) {
  console.error(USAGE);
  process.exit(2);
}
const opts = { count: 250, plies: 8, seed: 1, depth: 10, margin: 50 };
for (let i = 0; i < split; i += 2) {
  const name = args[i].replace(/^--/, '');
  if (!(name in opts) || i + 1 >= split || !Number.isFinite(Number(args[i + 1]))) {
    console.error(USAGE);
    process.exit(2);
  }
  opts[name] = Number(args[i + 1]);
}
const command = args.slice(split + 1);

// A small seeded generator (mulberry32): the file depends on the seed only.
let state = opts.seed >>> 0;
function random() {
  state = (state + 0x6d2b79f5) >>> 0;
  let t = state;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}

function legalMoves(pos) {
  const out = [];
  for (const [from, targets] of pos.allDests()) {
    for (const to of targets) {
      const promotes = pos.board.get(from)?.role === 'pawn' && (to >> 3 === 0 || to >> 3 === 7);
      out.push(promotes ? { from, to, promotion: 'queen' } : { from, to });
    }
  }
  return out;
}

function randomLine() {
  const pos = Chess.fromSetup(parseFen(INITIAL_FEN).unwrap()).unwrap();
  const line = [];
  for (let i = 0; i < opts.plies; i++) {
    const moves = legalMoves(pos);
    if (!moves.length) return null;
    const m = moves[Math.floor(random() * moves.length)];
    line.push(makeUci(m));
    pos.play(m);
  }
  return pos.isEnd() ? null : line.join(' ');
}

const engine = spawn(command[0], command.slice(1), { stdio: ['pipe', 'pipe', 'inherit'] });
let buffer = '';
const waiting = [];
engine.stdout.on('data', d => {
  buffer += d.toString();
  let i;
  while ((i = buffer.indexOf('\n')) >= 0) {
    const line = buffer.slice(0, i).trim();
    buffer = buffer.slice(i + 1);
    if (waiting.length && line.startsWith(waiting[0].prefix)) waiting.shift().resolve(line);
    else if (waiting.length) waiting[0].seen.push(line);
  }
});
engine.on('exit', () => {
  for (const w of waiting.splice(0)) w.reject(new Error('the judging engine ended'));
});
function until(prefix) {
  return new Promise((resolve, reject) => waiting.push({ prefix, resolve, reject, seen: [] }));
}
async function scoreOf(line) {
  engine.stdin.write(`position startpos moves ${line}\ngo depth ${opts.depth}\n`);
  const w = until('bestmove');
  const entry = waiting[waiting.length - 1];
  await w;
  let score = null;
  for (const l of entry.seen) {
    const m = l.match(/ score (cp|mate) (-?\d+)/);
    if (m) score = m[1] === 'cp' ? Number(m[2]) : Infinity;
  }
  return score;
}

engine.stdin.write('uci\n');
await until('uciok');
engine.stdin.write('setoption name Threads value 1\nisready\n');
await until('readyok');
const kept = new Set();
let tries = 0;
while (kept.size < opts.count && tries < opts.count * 50) {
  tries++;
  const line = randomLine();
  if (!line || kept.has(line)) continue;
  const score = await scoreOf(line);
  if (score !== null && Math.abs(score) <= opts.margin) {
    kept.add(line);
    console.log(line);
  }
}
engine.stdin.write('quit\n');
if (kept.size < opts.count) {
  console.error(`only ${kept.size} balanced openings in ${tries} tries`);
  process.exit(1);
}
