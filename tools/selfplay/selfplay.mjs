// Self-play: the engine against itself under a real clock. Every bestmove and
// every PV is checked with an independent rules library; the clocks are kept
// here (time from writing "go" to reading "bestmove"). Reports illegal moves,
// losses on time, crashes and the game results.
//
//   node selfplay.mjs [--games N] [--time MS] [--inc MS] [--max-plies N] -- ENGINE [ARGS...]

import { spawn } from 'node:child_process';
import { performance } from 'node:perf_hooks';
import { Chess } from 'chessops/chess';
import { parseFen, makeFen, INITIAL_FEN } from 'chessops/fen';
import { parseUci, makeUci } from 'chessops/util';

const args = process.argv.slice(2);
const split = args.indexOf('--');
if (split < 0 || split === args.length - 1) {
  console.error('usage: node selfplay.mjs [--games N] [--time MS] [--inc MS] [--max-plies N] -- ENGINE [ARGS...]');
  process.exit(2);
}
const opts = { games: 20, time: 2000, inc: 50, 'max-plies': 400 };
for (let i = 0; i < split; i += 2) opts[args[i].replace(/^--/, '')] = Number(args[i + 1]);
const engineCmd = args.slice(split + 1);

// Short opening lines so that the games differ.
const OPENINGS = [
  'e2e4 e7e5 g1f3 b8c6', 'd2d4 d7d5 c2c4 e7e6', 'e2e4 c7c5 g1f3 d7d6', 'd2d4 g8f6 c2c4 g7g6',
  'e2e4 e7e6 d2d4 d7d5', 'c2c4 e7e5 b1c3 g8f6', 'e2e4 c7c6 d2d4 d7d5', 'g1f3 d7d5 g2g3 g8f6',
  'd2d4 d7d5 c1f4 g8f6', 'e2e4 d7d5 e4d5 d8d5', 'e2e4 e7e5 f2f4 e5f4', 'e2e4 g7g6 d2d4 f8g7',
  'd2d4 f7f5 g2g3 g8f6', 'b2b3 e7e5 c1b2 b8c6', 'e2e4 c7c5 b1c3 b8c6', 'd2d4 g8f6 c2c4 e7e6',
  'e2e4 e7e5 g1f3 g8f6', 'c2c4 c7c5 g1f3 g8f6', 'e2e4 b8c6 d2d4 d7d5', 'g2g3 e7e5 f1g2 d7d5',
];

class Engine {
  constructor(cmd) {
    this.proc = spawn(cmd[0], cmd.slice(1), { stdio: ['pipe', 'pipe', 'inherit'] });
    this.buffer = '';
    this.lines = [];
    this.waiters = [];
    this.exited = null;
    this.proc.stdout.on('data', d => {
      this.buffer += d.toString();
      let i;
      while ((i = this.buffer.indexOf('\n')) >= 0) {
        this.lines.push(this.buffer.slice(0, i).replace(/\r$/, ''));
        this.buffer = this.buffer.slice(i + 1);
      }
      this.wake();
    });
    this.proc.on('exit', (code, signal) => { this.exited = signal ? `signal ${signal}` : `code ${code}`; this.wake(); });
    this.proc.stdin.on('error', () => {});
  }
  wake() { const w = this.waiters; this.waiters = []; w.forEach(f => f()); }
  send(line) { if (!this.exited) this.proc.stdin.write(line + '\n'); }
  // Resolves with the lines read up to and including the first that starts with prefix.
  async until(prefix, timeoutMs) {
    const deadline = performance.now() + timeoutMs;
    const seen = [];
    for (;;) {
      while (this.lines.length) {
        const line = this.lines.shift();
        seen.push(line);
        if (line.startsWith(prefix)) return { seen, line };
      }
      if (this.exited) throw new Error(`engine exited (${this.exited})`);
      const left = deadline - performance.now();
      if (left <= 0) throw new Error(`no '${prefix}' within ${timeoutMs} ms`);
      await new Promise(r => { const t = setTimeout(r, left); this.waiters.push(() => { clearTimeout(t); r(); }); });
    }
  }
  quit() { this.send('quit'); setTimeout(() => { try { this.proc.kill('SIGKILL'); } catch {} }, 1000).unref(); }
}

function positionAfter(moves) {
  const pos = Chess.fromSetup(parseFen(INITIAL_FEN).unwrap()).unwrap();
  for (const uci of moves) pos.play(parseUci(uci));
  return pos;
}

// A PV is legal when every move is legal in turn from the root.
function pvProblem(root, pv) {
  const pos = root.clone();
  for (const uci of pv) {
    const m = parseUci(uci);
    if (!m || !pos.isLegal(m)) return `illegal PV move ${uci} in ${pv.join(' ')}`;
    pos.play(m);
  }
  return null;
}

function repetitionKey(pos) { return makeFen(pos.toSetup()).split(' ').slice(0, 4).join(' '); }

async function playGame(engine, opening) {
  const moves = opening.split(' ');
  const clock = { white: opts.time, black: opts.time };
  const seen = new Map();
  let pos = positionAfter(moves);
  seen.set(repetitionKey(pos), 1);
  engine.send('ucinewgame');
  engine.send('isready');
  await engine.until('readyok', 5000);
  for (;;) {
    if (pos.isCheckmate()) return { result: pos.turn === 'white' ? '0-1' : '1-0', why: 'checkmate' };
    if (pos.isStalemate()) return { result: '1/2-1/2', why: 'stalemate' };
    if (pos.isInsufficientMaterial()) return { result: '1/2-1/2', why: 'insufficient material' };
    if (pos.halfmoves >= 100) return { result: '1/2-1/2', why: 'fifty moves' };
    if (seen.get(repetitionKey(pos)) >= 3) return { result: '1/2-1/2', why: 'threefold repetition' };
    if (moves.length >= opts['max-plies']) return { result: '1/2-1/2', why: 'ply limit' };

    const side = pos.turn;
    engine.send(`position startpos moves ${moves.join(' ')}`);
    const t0 = performance.now();
    engine.send(`go wtime ${Math.floor(clock.white)} btime ${Math.floor(clock.black)} winc ${opts.inc} binc ${opts.inc}`);
    const { seen: lines, line } = await engine.until('bestmove', clock[side] + 5000);
    const spent = performance.now() - t0;
    clock[side] -= spent;
    if (clock[side] < 0) return { result: side === 'white' ? '0-1' : '1-0', why: `${side} lost on time`, fault: true };
    clock[side] += opts.inc;

    for (const info of lines) {
      const pv = info.match(/ pv (.*)$/);
      if (info.startsWith('info') && pv) {
        const problem = pvProblem(pos, pv[1].trim().split(/\s+/));
        if (problem) return { result: '*', why: problem, fault: true };
      }
    }
    const uci = line.split(/\s+/)[1];
    const m = parseUci(uci);
    if (!m || !pos.isLegal(m)) return { result: '*', why: `illegal bestmove ${uci}`, fault: true };
    const ponder = line.match(/ ponder (\S+)/);
    pos.play(m);
    if (ponder) {
      const pm = parseUci(ponder[1]);
      if (!pm || !pos.isLegal(pm)) return { result: '*', why: `illegal ponder ${ponder[1]}`, fault: true };
    }
    moves.push(uci);
    const key = repetitionKey(pos);
    seen.set(key, (seen.get(key) || 0) + 1);
  }
}

const engine = new Engine(engineCmd);
engine.send('uci');
await engine.until('uciok', 5000);
const tally = { '1-0': 0, '0-1': 0, '1/2-1/2': 0, '*': 0 };
let faults = 0;
for (let g = 0; g < opts.games; ++g) {
  const opening = OPENINGS[g % OPENINGS.length];
  let outcome;
  try {
    outcome = await playGame(engine, opening);
  } catch (e) {
    outcome = { result: '*', why: e.message, fault: true };
  }
  tally[outcome.result]++;
  if (outcome.fault) faults++;
  console.log(`game ${g + 1}: ${opening} ... ${outcome.result} (${outcome.why})`);
  if (outcome.fault && engine.exited) break;
}
engine.quit();
console.log(`white wins ${tally['1-0']}, black wins ${tally['0-1']}, draws ${tally['1/2-1/2']}, unfinished ${tally['*']}; faults ${faults}`);
process.exit(faults ? 1 : 0);
