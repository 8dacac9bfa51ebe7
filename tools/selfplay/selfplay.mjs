// Self-play: two engine commands (by default the same one) play each other
// under a real clock, several games at a time. Every bestmove, ponder move
// and PV is checked with an independent rules library; the clocks are kept
// here (time from writing "go" to reading "bestmove"). Openings are played in
// pairs with the colours swapped. Reports the results of A against B with an
// Elo difference, and counts illegal moves, losses on time, crashes and
// hangs; any of those makes the exit code 1.
//
//   node selfplay.mjs [--games N] [--time MS] [--inc MS] [--max-plies N]
//        [--concurrency N] [--options-a "Name=value,..."] [--options-b "..."]
//        [--openings FILE] [--pgn FILE] [--variant standard|chess960]
//        -- ENGINE_A [ARGS...] [--vs ENGINE_B [ARGS...]]
//
// --openings: one opening a line ('#' starts a comment): moves from the
// start position in long algebraic notation, or a FEN, optionally followed
// by "moves" and moves from it; the built-in set otherwise.
// --variant chess960: both engines get UCI_Chess960 true, the openings are
// Chess960 start FENs (X-FEN or Shredder-FEN; by default the 960 start
// positions by number, see chess960_positions.mjs), castling must come as
// the king taking its own rook, and the PGN carries Variant and FEN tags.
// --pgn: every game is written there, each move with the depth, nodes and
// milliseconds of the engine's last report before it.

import { spawn } from 'node:child_process';
import { appendFileSync, readFileSync, writeFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { performance } from 'node:perf_hooks';
import { Chess } from 'chessops/chess';
import { parseFen, makeFen, INITIAL_FEN } from 'chessops/fen';
import { parseUci } from 'chessops/util';
import { makeSanAndPlay } from 'chessops/san';
import { startFen } from './chess960_positions.mjs';

const USAGE = 'usage: node selfplay.mjs [--games N] [--time MS] [--inc MS] [--max-plies N] [--concurrency N] ' +
  '[--options-a "Name=value,..."] [--options-b "..."] [--openings FILE] [--pgn FILE] [--variant standard|chess960] ' +
  '-- ENGINE_A [ARGS...] [--vs ENGINE_B [ARGS...]]';
const HANG_MARGIN_MS = 5000;   // beyond the side's clock, a missing bestmove is a hang

const args = process.argv.slice(2);
const split = args.indexOf('--');
if (split < 0 || split === args.length - 1) {
  console.error(USAGE);
  process.exit(2);
}
const opts = { games: 20, time: 2000, inc: 50, 'max-plies': 400, concurrency: availableParallelism(), 'options-a': '', 'options-b': '', openings: '', pgn: '', variant: 'standard' };
for (let i = 0; i < split; i += 2) {
  const name = args[i].replace(/^--/, '');
  if (!(name in opts) || i + 1 >= split) {
    console.error(USAGE);
    process.exit(2);
  }
  opts[name] = typeof opts[name] === 'number' ? Number(args[i + 1]) : args[i + 1];
}
if (opts.variant !== 'standard' && opts.variant !== 'chess960') {
  console.error(USAGE);
  process.exit(2);
}
const chess960 = opts.variant === 'chess960';
const commands = args.slice(split + 1);
const vs = commands.indexOf('--vs');
const engineA = vs < 0 ? commands : commands.slice(0, vs);
const engineB = vs < 0 ? commands : commands.slice(vs + 1);
if (!engineA.length || !engineB.length) {
  console.error(USAGE);
  process.exit(2);
}

// "Threads=4,Hash=64" as setoption lines.
function optionLines(text) {
  return text.split(',').map(s => s.trim()).filter(Boolean).map(s => {
    const eq = s.indexOf('=');
    return eq < 0 ? `setoption name ${s}` : `setoption name ${s.slice(0, eq).trim()} value ${s.slice(eq + 1).trim()}`;
  });
}

// Short opening lines so that the games differ; each is played twice.
const OPENINGS = [
  'e2e4 e7e5 g1f3 b8c6', 'd2d4 d7d5 c2c4 e7e6', 'e2e4 c7c5 g1f3 d7d6', 'd2d4 g8f6 c2c4 g7g6',
  'e2e4 e7e6 d2d4 d7d5', 'c2c4 e7e5 b1c3 g8f6', 'e2e4 c7c6 d2d4 d7d5', 'g1f3 d7d5 g2g3 g8f6',
  'd2d4 d7d5 c1f4 g8f6', 'e2e4 d7d5 e4d5 d8d5', 'e2e4 e7e5 f2f4 e5f4', 'e2e4 g7g6 d2d4 f8g7',
  'd2d4 f7f5 g2g3 g8f6', 'b2b3 e7e5 c1b2 b8c6', 'e2e4 c7c5 b1c3 b8c6', 'd2d4 g8f6 c2c4 e7e6',
  'e2e4 e7e5 g1f3 g8f6', 'c2c4 c7c5 g1f3 g8f6', 'e2e4 b8c6 d2d4 d7d5', 'g2g3 e7e5 f1g2 d7d5',
];

// Without a file, Chess960 games go through the 960 start positions in an
// order that spreads them (337 is prime to 960, so none repeats before all
// have been played).
const openingLines = opts.openings
  ? readFileSync(opts.openings, 'utf8').split('\n').map(l => l.replace(/#.*/, '').trim()).filter(Boolean)
  : chess960 ? Array.from({ length: 960 }, (_, i) => startFen((i * 337) % 960, 'xfen')) : OPENINGS;
if (!openingLines.length) {
  console.error(`no openings in ${opts.openings}`);
  process.exit(2);
}
const openings = openingLines.map(line => {
  try {
    return openingOf(line);
  } catch (e) {
    console.error(`not an opening: ${line} (${e.message})`);
    process.exit(2);
  }
});
if (opts.pgn) writeFileSync(opts.pgn, '');

class Engine {
  constructor(cmd, label) {
    this.label = label;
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
  // Resolves with the lines read up to and including the first that starts
  // with prefix; throws { kind: 'crash' | 'hang' } otherwise.
  async until(prefix, timeoutMs) {
    const deadline = performance.now() + timeoutMs;
    const seen = [];
    for (;;) {
      while (this.lines.length) {
        const line = this.lines.shift();
        seen.push(line);
        if (line.startsWith(prefix)) return { seen, line };
      }
      if (this.exited) throw { kind: 'crash', message: `${this.label} exited (${this.exited})` };
      const left = deadline - performance.now();
      if (left <= 0) throw { kind: 'hang', message: `${this.label}: no '${prefix}' within ${Math.round(timeoutMs)} ms` };
      await new Promise(r => { const t = setTimeout(r, left); this.waiters.push(() => { clearTimeout(t); r(); }); });
    }
  }
  async start(options) {
    this.send('uci');
    await this.until('uciok', 10000);
    for (const line of options) this.send(line);
    this.send('isready');
    await this.until('readyok', 30000);
  }
  quit() { this.send('quit'); setTimeout(() => { try { this.proc.kill('SIGKILL'); } catch {} }, 1000).unref(); }
  kill() { try { this.proc.kill('SIGKILL'); } catch {} }
}

// The move a text names when it is legal here, or null. In Chess960 the
// library would also take a king's two-square step for castling; only the
// king taking its own rook is.
function legalMove(pos, uci) {
  const m = parseUci(uci);
  if (!m || !('from' in m) || !pos.isLegal(m)) return null;
  if (chess960 && !pos.dests(m.from).has(m.to)) return null;
  return m;
}

// An opening line: { fen (null for the start position), moves }.
function openingOf(line) {
  const words = line.split(/\s+/);
  const at = words.indexOf('moves');
  const fenWords = at < 0 ? words : words.slice(0, at);
  const isFen = fenWords.length > 0 && fenWords[0].includes('/');
  if (chess960 && !isFen) throw new Error('a Chess960 opening starts with its FEN');
  const fen = isFen ? fenWords.join(' ') : null;
  const moves = isFen ? (at < 0 ? [] : words.slice(at + 1)) : words;
  const opening = { fen, moves, text: line };
  positionAfter(opening, moves);
  return opening;
}

function startPosition(opening) {
  const setup = parseFen(opening.fen || INITIAL_FEN);
  if (setup.isErr) throw new Error(`bad FEN ${opening.fen}`);
  const pos = Chess.fromSetup(setup.unwrap());
  if (pos.isErr) throw new Error(`impossible position ${opening.fen}`);
  return pos.unwrap();
}

function positionAfter(opening, moves) {
  const pos = startPosition(opening);
  for (const uci of moves) {
    const m = legalMove(pos, uci);
    if (!m) throw new Error(`illegal move ${uci}`);
    pos.play(m);
  }
  return pos;
}

// The numbers of the last report before a bestmove: what the move cost.
function lastReport(lines) {
  const out = {};
  for (const l of lines) {
    if (!l.startsWith('info ')) continue;
    for (const k of ['depth', 'nodes', 'time']) {
      const m = l.match(new RegExp(` ${k} (\\d+)`));
      if (m) out[k] = Number(m[1]);
    }
    const score = l.match(/ score (cp|mate) (-?\d+)/);
    out.score = score ? `${score[1]} ${score[2]}` : undefined;
  }
  return out;
}

// A PV is legal when every move is legal in turn from the root.
function pvProblem(root, pv) {
  const pos = root.clone();
  for (const uci of pv) {
    const m = legalMove(pos, uci);
    if (!m) return `illegal PV move ${uci} in ${pv.join(' ')}`;
    pos.play(m);
  }
  return null;
}

function repetitionKey(pos) { return makeFen(pos.toSetup()).split(' ').slice(0, 4).join(' '); }

// Plays one game; engines.white / engines.black. A fault loses the game for
// the side that made it.
async function playGame(engines, opening, record) {
  const moves = [...opening.moves];
  const clock = { white: opts.time, black: opts.time };
  const seen = new Map();
  let pos = positionAfter(opening, moves);
  seen.set(repetitionKey(pos), 1);
  for (const e of [engines.white, engines.black]) {
    e.send('ucinewgame');
    e.send('isready');
  }
  await engines.white.until('readyok', 10000);
  await engines.black.until('readyok', 10000);
  const loss = side => (side === 'white' ? '0-1' : '1-0');
  for (;;) {
    if (pos.isCheckmate()) return { result: pos.turn === 'white' ? '0-1' : '1-0', why: 'checkmate' };
    if (pos.isStalemate()) return { result: '1/2-1/2', why: 'stalemate' };
    if (pos.isInsufficientMaterial()) return { result: '1/2-1/2', why: 'insufficient material' };
    if (pos.halfmoves >= 100) return { result: '1/2-1/2', why: 'fifty moves' };
    if (seen.get(repetitionKey(pos)) >= 3) return { result: '1/2-1/2', why: 'threefold repetition' };
    if (moves.length >= opts['max-plies']) return { result: '1/2-1/2', why: 'ply limit' };

    const side = pos.turn;
    const engine = engines[side];
    const from = opening.fen ? `fen ${opening.fen}` : 'startpos';
    engine.send(`position ${from}` + (moves.length ? ` moves ${moves.join(' ')}` : ''));
    const t0 = performance.now();
    engine.send(`go wtime ${Math.floor(clock.white)} btime ${Math.floor(clock.black)} winc ${opts.inc} binc ${opts.inc}`);
    let reply;
    try {
      reply = await engine.until('bestmove', clock[side] + HANG_MARGIN_MS);
    } catch (e) {
      return { result: loss(side), why: e.message, fault: e.kind };
    }
    const { seen: lines, line } = reply;
    const spent = performance.now() - t0;
    clock[side] -= spent;
    if (clock[side] < 0) return { result: loss(side), why: `${side} (${engine.label}) lost on time`, fault: 'time' };
    clock[side] += opts.inc;

    for (const info of lines) {
      const pv = info.match(/ pv (.*)$/);
      if (info.startsWith('info') && pv) {
        const problem = pvProblem(pos, pv[1].trim().split(/\s+/));
        if (problem) return { result: loss(side), why: `${engine.label}: ${problem}`, fault: 'illegal' };
      }
    }
    const uci = line.split(/\s+/)[1];
    const m = legalMove(pos, uci);
    if (!m) return { result: loss(side), why: `${engine.label}: illegal bestmove ${uci}`, fault: 'illegal' };
    const ponder = line.match(/ ponder (\S+)/);
    record.push({ side, pos: pos.clone(), move: m, report: lastReport(lines), spent: Math.round(spent), engine: engine.label });
    pos.play(m);
    if (ponder) {
      if (!legalMove(pos, ponder[1])) return { result: loss(side), why: `${engine.label}: illegal ponder ${ponder[1]}`, fault: 'illegal' };
    }
    moves.push(uci);
    const key = repetitionKey(pos);
    seen.set(key, (seen.get(key) || 0) + 1);
  }
}

// Elo difference of A over B and the half-width of its 95% interval, from
// the per-game scores (normal approximation).
function eloOf(w, d, l) {
  const n = w + d + l;
  if (!n) return null;
  const p = (w + d / 2) / n;
  const elo = x => -400 * Math.log10(1 / x - 1);
  const variance = (w * (1 - p) ** 2 + d * (0.5 - p) ** 2 + l * p ** 2) / n;
  const sigma = Math.sqrt(variance / n);
  const clampP = x => Math.min(1 - 1e-9, Math.max(1e-9, x));
  const lo = elo(clampP(p - 1.96 * sigma)), hi = elo(clampP(p + 1.96 * sigma));
  return { elo: elo(clampP(p)), error: (hi - lo) / 2 };
}

const tally = { '1-0': 0, '0-1': 0, '1/2-1/2': 0, '*': 0 };
const forA = { w: 0, d: 0, l: 0 };
const faults = { illegal: 0, time: 0, crash: 0, hang: 0 };
// Moves whose last report counted no nodes: answers taken from an earlier
// search (they carry a score) and answers nothing scored (no score at all).
const unsearched = { A: 0, B: 0 }, unscored = { A: 0, B: 0 };
let nextGame = 0;

// One game as PGN: the opening's moves bare, the engines' moves with what
// their last report said.
function pgnOf(g, aWhite, opening, record, outcome) {
  const tags = [['Event', 'selfplay'], ['Round', String(g + 1)], ['White', aWhite ? 'A' : 'B'],
    ['Black', aWhite ? 'B' : 'A'], ['Result', outcome.result], ['Termination', outcome.why],
    ['TimeControl', `${opts.time / 1000}+${opts.inc / 1000}`]];
  if (chess960) tags.push(['Variant', 'Chess960']);
  const pos = startPosition(opening);
  if (opening.fen) tags.push(['SetUp', '1'], ['FEN', makeFen(pos.toSetup())]);
  const words = [];
  // Move numbers go on from the FEN's; Black to move first writes "1...".
  let ply = 2 * (pos.fullmoves - 1) + (pos.turn === 'black' ? 1 : 0);
  const first = ply;
  const number = () => (ply % 2 === 0 ? `${ply / 2 + 1}. ` : ply === first ? `${(ply - 1) / 2 + 1}... ` : '');
  for (const uci of opening.moves) {
    words.push(number() + makeSanAndPlay(pos, legalMove(pos, uci)));
    ply++;
  }
  for (const r of record) {
    const rep = r.report;
    const note = `{${r.engine} score ${rep.score ?? '-'} depth ${rep.depth ?? '-'} nodes ${rep.nodes ?? '-'} ` +
      `time ${rep.time ?? '-'} spent ${r.spent}}`;
    words.push(number() + makeSanAndPlay(pos, r.move) + ' ' + note);
    ply++;
  }
  words.push(outcome.result);
  return tags.map(([k, v]) => `[${k} "${v.replace(/"/g, "'")}"]`).join('\n') + '\n\n' + words.join(' ') + '\n\n';
}

async function worker() {
  let a = null, b = null;
  const variantLines = chess960 ? ['setoption name UCI_Chess960 value true'] : [];
  const fresh = async () => {
    a = new Engine(engineA, 'A');
    b = new Engine(engineB, 'B');
    await a.start([...variantLines, ...optionLines(opts['options-a'])]);
    await b.start([...variantLines, ...optionLines(opts['options-b'])]);
  };
  for (;;) {
    const g = nextGame++;
    if (g >= opts.games) break;
    const opening = openings[Math.floor(g / 2) % openings.length];
    const aWhite = g % 2 === 0;
    const record = [];
    let outcome;
    try {
      if (!a) await fresh();
      outcome = await playGame(aWhite ? { white: a, black: b } : { white: b, black: a }, opening, record);
    } catch (e) {
      const kind = e.kind || 'crash';
      outcome = { result: '*', why: e.message || String(e), fault: kind };
    }
    tally[outcome.result]++;
    if (outcome.fault) faults[outcome.fault]++;
    const aScore = outcome.result === '1/2-1/2' ? 'd' : outcome.result === '*' ? null : (outcome.result === '1-0') === aWhite ? 'w' : 'l';
    if (aScore) forA[aScore]++;
    for (const r of record) {
      if (r.report.nodes) continue;
      unsearched[r.engine]++;
      if (!r.report.score) unscored[r.engine]++;
    }
    if (opts.pgn) appendFileSync(opts.pgn, pgnOf(g, aWhite, opening, record, outcome));
    const names = aWhite ? 'A-B' : 'B-A';
    console.log(`game ${g + 1} (${names}): ${opening.text} ... ${outcome.result} (${outcome.why})`);
    if (outcome.fault === 'crash' || outcome.fault === 'hang' || outcome.result === '*') {
      // Start both engines afresh after a crash or a hang.
      a?.kill(); b?.kill();
      a = b = null;
    }
  }
  a?.quit(); b?.quit();
}

await Promise.all(Array.from({ length: Math.max(1, opts.concurrency) }, worker));
const totalFaults = faults.illegal + faults.time + faults.crash + faults.hang;
console.log(`white wins ${tally['1-0']}, black wins ${tally['0-1']}, draws ${tally['1/2-1/2']}, unfinished ${tally['*']}; faults ${totalFaults}`);
const e = eloOf(forA.w, forA.d, forA.l);
console.log(`A vs B: +${forA.w} =${forA.d} -${forA.l}` + (e ? `, Elo difference ${e.elo.toFixed(1)} +/- ${e.error.toFixed(1)} (95%)` : ''));
console.log(`illegal moves ${faults.illegal}, losses on time ${faults.time}, crashes ${faults.crash}, hangs ${faults.hang}`);
console.log(`moves answered with 0 nodes: A ${unsearched.A} (${unscored.A} without a score), ` +
  `B ${unsearched.B} (${unscored.B} without a score)`);
process.exit(totalFaults ? 1 : 0);
