// The checker on hand-written transcripts: sessions the engine must be able
// to print pass, and each kind of wrong answer is caught.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { check } from '../lib/checker.mjs';
import { checkFen, positionCommand, splitLines } from '../lib/engine_rules.mjs';
import { START_KEY } from '../lib/chess_rules.mjs';

// A transcript from a script of [time, '>' | '<' | 'eof', text]: lines
// sent, lines printed, the end of input (after the last entry unless the
// script places it).
function run(script) {
  const commands = [], output = [];
  let last = 0, ended = false;
  for (const [at, dir, text] of script) {
    last = at;
    if (dir === 'eof') commands.push({ eof: true, at, index: commands.length + 1 }), ended = true;
    else if (dir === '>') commands.push({ text, at, index: commands.length + 1 });
    else output.push({ line: text, at });
  }
  if (!ended) commands.push({ eof: true, at: last + 1, index: commands.length + 1 });
  return check(commands, output, { threads: 1 });
}

const UCI = [[0, '>', 'uci'], [1, '<', 'id name Varn'], [1, '<', 'uciok']];
// The final report of a search: its info line, then the bestmove.
const final = (at, pv) => [[at, '<', `info depth 1 seldepth 1 score cp 5 nodes 30 nps 0 time 1 pv ${pv}`],
  [at, '<', `bestmove ${pv.split(' ')[0]}${pv.includes(' ') ? ` ponder ${pv.split(' ')[1]}` : ''}`]];
// perft 1 of the start position, one output entry per move.
const PERFT1 = ['a2a3', 'b2b3', 'c2c3', 'd2d3', 'e2e3', 'f2f3', 'g2g3', 'h2h3', 'a2a4', 'b2b4', 'c2c4', 'd2d4', 'e2e4',
  'f2f4', 'g2g4', 'h2h4', 'b1a3', 'b1c3', 'g1f3', 'g1h3'].map(m => `${m}: 1`);

test('an ordinary session passes', () => {
  const r = run([...UCI,
    [2, '>', 'position startpos moves e2e4'], [3, '>', 'go depth 2'],
    [4, '<', 'info depth 1 seldepth 1 score cp 10 nodes 20 nps 0 time 0 pv e7e5 g1f3'],
    ...final(5, 'e7e5 g1f3'),
    [6, '>', 'isready'], [7, '<', 'readyok']]);
  assert.ok(r.ok, r.reason);
});

test('an infinite search that ended by itself prints its bestmove at stop, once', () => {
  const mate = 'position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1';
  const good = [...UCI, [2, '>', mate], [3, '>', 'go infinite'], [4, '>', 'isready'], [5, '<', 'readyok'],
    [6, '>', 'stop'], [7, '<', 'info depth 0 score mate 0'], [7, '<', 'bestmove (none)'], [8, '>', 'stop']];
  assert.ok(run(good).ok);
  // Lost at a uci in between: the stop finds nothing to print.
  const lost = [...UCI, [2, '>', mate], [3, '>', 'go infinite'], [4, '>', 'uci'], [5, '<', 'uciok'],
    [6, '>', 'stop'], [7, '>', 'isready'], [8, '<', 'readyok']];
  assert.ok(!run(lost).ok);
  // Printed twice.
  const twice = [...good, [9, '<', 'bestmove (none)']];
  assert.ok(!run(twice).ok);
});

test('wrong answers are caught', () => {
  const STALEMATE = '7k/5Q2/6K1/8/8/8/8/8 b - -';
  const text = t => t.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&');
  // Each case: the lines after UCI, then the text the reason reported starts with.
  const cases = {
    'illegal bestmove': [[[2, '>', 'go depth 1'], [3, '<', 'info depth 1 seldepth 1 nodes 1 nps 1 time 1 pv e2e5'], [3, '<', 'bestmove e2e5']],
      `illegal bestmove e2e5 in ${START_KEY} (the bestmove of go #2 (ended by itself))`],
    'illegal ponder move': [[[2, '>', 'go depth 1'], ...final(3, 'e2e4 e2e4')],
      `illegal ponder move e2e4 after e2e4 in ${START_KEY} (the bestmove of go #2 (ended by itself))`],
    'illegal PV': [[[2, '>', 'go depth 1'], [3, '<', 'info depth 1 score cp 0 nodes 1 nps 1 pv e2e4 e2e4'], ...final(4, 'e2e4')],
      "PV 'info depth 1 score cp 0 nodes 1 nps 1 pv e2e4 e2e4': e2e4 is not legal in rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - (search of go #2)"],
    'no bestmove for a limited go': [[[2, '>', 'go depth 1'], [3, '>', 'isready'], [4, '<', 'readyok']],
      'expected the bestmove of go #2 (ended by end of input), but the output ended'],
    'an infinite search answering before stop': [[[2, '>', 'go infinite'], ...final(3, 'e2e4'), [4, '>', 'stop']],
      "'info depth 1 seldepth 1 score cp 5 nodes 30 nps 0 time 1 pv e2e4' arrived before line 3 ('stop') was sent, and nothing before explains it"],
    'a slow readyok': [[[2, '>', 'isready'], [2000, '<', 'readyok']],
      'readyok 1998 ms after isready (line 2)'],
    'a bestmove after a position during a search': [[[2, '>', 'go infinite'], [3, '>', 'position startpos moves e2e4'],
      [4, '>', 'stop'], ...final(5, 'e7e5')],
      `illegal bestmove e7e5 in ${START_KEY} (the bestmove of go #2 (ended by stop (line 4)))`],
    'a refused FEN without its info string': [[[2, '>', 'position fen 8/8/8 w - -'], [3, '>', 'isready'], [4, '<', 'readyok']],
      "expected refused, got 'readyok'"],
    'a bestmove without its final info line': [[[2, '>', 'go depth 1'], [3, '<', 'bestmove e2e4']],
      "'bestmove e2e4' without its final info line right before it (got 'nothing new') (the bestmove of go #2 (ended by itself))"],
    'a ponder move the final line does not continue with': [[[2, '>', 'go depth 1'],
      [3, '<', 'info depth 1 seldepth 1 score cp 5 nodes 30 nps 0 time 1 pv e2e4 e7e5'], [3, '<', 'bestmove e2e4 ponder c7c5']],
      'ponder move c7c5 but the final line goes on with e7e5 (the bestmove of go #2 (ended by itself))'],
    'a final line for another move': [[[2, '>', 'go depth 1'],
      [3, '<', 'info depth 1 seldepth 1 score cp 5 nodes 30 nps 0 time 1 pv d2d4'], [3, '<', 'bestmove e2e4']],
      "the final line's PV starts with d2d4, the bestmove is e2e4 (the bestmove of go #2 (ended by itself))"],
    'a stalemate without its score line': [[[2, '>', `position fen ${STALEMATE} 0 1`], [3, '>', 'go depth 1'],
      [4, '<', 'bestmove (none)']],
      `'bestmove (none)' in ${STALEMATE} without 'info depth 0 score cp 0' right before it (the bestmove of go #3 (ended by itself))`],
    'a stalemate reported as mate': [[[2, '>', `position fen ${STALEMATE} 0 1`], [3, '>', 'go depth 1'],
      [4, '<', 'info depth 0 score mate 0'], [4, '<', 'bestmove (none)']],
      `'bestmove (none)' in ${STALEMATE} without 'info depth 0 score cp 0' right before it (the bestmove of go #3 (ended by itself))`],
    'an unknown option without its note': [[[2, '>', 'setoption name Foo value 3'], [3, '>', 'isready'], [4, '<', 'readyok']],
      "expected the unknown option note, got 'readyok'"],
    'a rounded Hash without its note': [[[2, '>', 'setoption name hash value 100'], [3, '>', 'isready'], [4, '<', 'readyok']],
      "expected the hashRounded option note, got 'readyok'"],
  };
  for (const [name, [lines, reason]] of Object.entries(cases)) {
    const r = run([...UCI, ...lines]);
    assert.ok(!r.ok, name);
    assert.match(r.reason, new RegExp(`^${text(reason)}`), name);
  }
});

test('the moves list ends at its first token that is not a legal move, and a refused FEN keeps the position', () => {
  const r = positionCommand('position startpos moves e2e4 e7e5 e1g1 g1f3', START_KEY);
  assert.equal(r.info.cut, 'e1g1');
  assert.equal(r.key, positionCommand('position startpos moves e2e4 e7e5', START_KEY).key);
  const kept = positionCommand('position fen 4k3/8/8/8/8/8/8/4K2r b - - 0 1', r.key);
  assert.ok(kept.info.refused);
  assert.equal(kept.key, r.key);
  assert.ok(checkFen('4k3/8/8/8/8/8/8/R3K3 w KQkq - 0 1').key.includes(' Q '));
});

test('input splits into lines as the engine reads them', () => {
  const long = 'x'.repeat(65536);
  const lines = splitLines(`isready\r\n${long}\nstop\0junk\npartial`).map(l => l.text);
  assert.deepEqual(lines, ['isready', 'stop']);
});

test('Hash set during a search is announced at once and carried out after its bestmove', () => {
  const note = [3, '<', 'info string Hash 16 MB takes effect when this search has ended'];
  const base = [...UCI, [2, '>', 'position startpos moves e2e4'], [2, '>', 'go infinite'],
    [3, '>', 'setoption name Hash value 16'], [4, '>', 'stop'], ...final(5, 'e7e5'),
    // The restart sets up the start position: white moves.
    [6, '>', 'go depth 1'], ...final(7, 'd2d4')];
  assert.ok(run([...base.slice(0, 6), note, ...base.slice(6)]).ok);
  assert.ok(!run(base).ok);
  // Ending the search is not needed for the note, but the change waits for it.
  const early = [...UCI, [2, '>', 'go infinite'], [3, '>', 'setoption name Hash value 16'], note, [3, '>', 'isready'],
    [4, '<', 'readyok'], [5, '>', 'stop'], ...final(6, 'e2e4')];
  assert.ok(run(early).ok);
});

test('UCI_Chess960 is a known option: quiet when idle, announced during a search', () => {
  const idle = [...UCI, [2, '>', 'setoption name UCI_Chess960 value false'], [3, '>', 'isready'], [4, '<', 'readyok']];
  assert.ok(run(idle).ok);
  assert.ok(!run([...idle.slice(0, 4), [2, '<', 'info string unknown option UCI_Chess960'], ...idle.slice(4)]).ok);
  const note = [3, '<', 'info string UCI_Chess960 takes effect when this search has ended'];
  const busy = [...UCI, [2, '>', 'go infinite'], [3, '>', 'setoption name UCI_Chess960 value false'], [4, '>', 'stop'],
    ...final(5, 'e2e4')];
  assert.ok(run([...busy.slice(0, 5), note, ...busy.slice(5)]).ok);
  assert.ok(!run(busy).ok);
});

test('ucinewgame, Clear Hash and MultiPV end a search, and the lines after them find the engine idle', () => {
  for (const line of ['ucinewgame', 'setoption name Clear Hash', 'setoption name multipv value 2']) {
    const ended = [...UCI, [2, '>', 'go infinite'], [3, '>', line], ...final(4, 'e2e4'), [5, '>', 'stop'],
      [6, '>', 'go depth 1'], ...final(7, 'd2d4')];
    assert.ok(run(ended).ok, line);
    // The search going on until the stop is wrong.
    const late = [...UCI, [2, '>', 'go infinite'], [3, '>', line], [3000, '>', 'stop'], ...final(3001, 'e2e4')];
    assert.ok(!run(late).ok, line);
  }
});

test('perft answers isready at once, ends early on stop, and runs the other lines afterwards', () => {
  const moves = PERFT1.map(m => [2, '<', m]);
  const whole = [...UCI, [2, '>', 'perft 1'], ...moves, [2, '<', ''], [2, '<', 'Nodes searched: 20']];
  assert.ok(run(whole).ok);
  // readyok among the move lines.
  const ready = [...UCI, [2, '>', 'perft 1'], [2, '>', 'isready'], ...moves.slice(0, 3), [2, '<', 'readyok'],
    ...moves.slice(3), [2, '<', ''], [2, '<', 'Nodes searched: 20']];
  assert.ok(run(ready).ok);
  // A stop after three moves: their sum in one info string, and no total.
  const stopped = n => [...UCI, [2, '>', 'perft 1'], [2, '>', 'stop'], ...moves.slice(0, 3),
    [2, '<', `info string perft stopped: ${n} nodes counted`]];
  assert.ok(run(stopped(3)).ok);
  assert.ok(!run(stopped(20)).ok);
  const partialTotal = [...UCI, [2, '>', 'perft 1'], [2, '>', 'stop'], ...moves.slice(0, 3), [2, '<', ''],
    [2, '<', 'Nodes searched: 3']];
  assert.ok(!run(partialTotal).ok, 'a partial count given as the total');
  // The end of input and quit wait for the whole count; quit then ends the
  // engine after the lines kept before it, and nothing after it runs.
  const late = moves.map(([, dir, text]) => [4, dir, text]);
  const atEnd = [...UCI, [2, '>', 'perft 1'], [3, 'eof'], ...late, [4, '<', ''], [4, '<', 'Nodes searched: 20']];
  assert.ok(run(atEnd).ok, run(atEnd).reason);
  assert.ok(!run([...UCI, [2, '>', 'perft 1'], [3, 'eof'], ...late.slice(0, 3),
    [4, '<', 'info string perft stopped: 3 nodes counted']]).ok, 'the end of input stopped the perft');
  const quit = after => [...UCI, [2, '>', 'perft 1'], [2, '>', 'eval'], [2, '>', 'quit'], [2, '>', 'isready'],
    [2, '>', 'eval'], ...moves.slice(0, 2), [2, '<', 'readyok'], ...moves.slice(2), [2, '<', ''],
    [2, '<', 'Nodes searched: 20'], ...after];
  assert.ok(run(quit([[3, '<', 'eval 5']])).ok);
  assert.ok(!run(quit([])).ok, 'the eval kept before the quit did not run');
  assert.ok(!run(quit([[3, '<', 'eval 5'], [3, '<', 'eval 5']])).ok, 'the eval after the quit ran');
  // A position and a go sent during the perft run after it, in order.
  const after = [...UCI, [2, '>', 'perft 1'], [2, '>', 'position startpos moves e2e4'], [2, '>', 'go depth 1'],
    ...moves, [2, '<', ''], [2, '<', 'Nodes searched: 20'], ...final(3, 'e7e5')];
  assert.ok(run(after).ok);
  const during = [...UCI, [2, '>', 'perft 1'], [2, '>', 'position startpos moves e2e4'], [2, '>', 'go depth 1'],
    ...moves.slice(0, 5), ...final(2, 'e7e5'), ...moves.slice(5), [2, '<', ''], [2, '<', 'Nodes searched: 20']];
  assert.ok(!run(during).ok);
  // A stop consumed by the perft does not print the bestmove still owed.
  const mate = 'position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1';
  const owed = [...UCI, [2, '>', mate], [3, '>', 'go infinite'], [4, '>', 'position startpos'], [4, '>', 'stop'],
    [5, '<', 'info depth 0 score mate 0'], [5, '<', 'bestmove (none)']];
  assert.ok(run(owed).ok);
});

test('bench totals add up its positions; a stop ends it with one note of what it finished', () => {
  const pos = n => [2, '<', `Position ${n}/3: somefen w - - 0 1 nodes ${n * 100}`];
  const bench = (lines, total) => [...UCI, [2, '>', 'bench 1'], ...lines,
    [3, '<', `Nodes searched: ${total}`], [3, '<', `${total} nodes 1000 nps`]];
  const stopped = (lines, note) => [...UCI, [2, '>', 'bench 1'], [2, '>', 'stop'], ...lines, [3, '<', note]];
  assert.ok(run(bench([pos(1), pos(2), pos(3)], 600)).ok);
  assert.ok(!run(bench([pos(1), pos(2)], 300)).ok, 'ended early without a stop');
  assert.ok(run(stopped([pos(1), pos(2)], 'info string bench stopped: 300 nodes counted in 2 of 3 positions')).ok);
  assert.ok(!run(stopped([pos(1), pos(2)], 'info string bench stopped: 600 nodes counted in 2 of 3 positions')).ok,
    'a count that is not the sum');
  assert.ok(!run(bench([[2, '>', 'stop'], pos(1), pos(2)], 300)).ok, 'totals after a stop');
});

test('a go names the words it ignores before its search', () => {
  const go = (line, note) => run([...UCI, [2, '>', line], ...(note ? [[3, '<', note]] : []), ...final(4, 'e2e4')]);
  assert.ok(go('go movetim 5 depth 1', 'info string go: unknown word movetim ignored').ok);
  assert.ok(go('go depth x movetime 5', 'info string go: depth ignored: x is not a number').ok);
  assert.ok(go('go depth 1 wtime', 'info string go: wtime ignored: no number follows').ok);
  assert.ok(!go('go movetim 5 depth 1', null).ok, 'no note');
  assert.ok(!go('go depth 1', 'info string go: unknown word depth ignored').ok, 'a note for a good line');
});

test('the search plays only the promotions the engine generates', () => {
  // Black promotes on f1; rook and bishop promotions are never searched.
  const fen = [2, '>', 'position fen k7/8/8/7K/8/6p1/5p2/8 b - - 0 1'];
  assert.ok(run([...UCI, fen, [3, '>', 'go depth 2 searchmoves f2f1r f2f1b'], [4, '<', 'bestmove (none)']]).ok);
  assert.ok(!run([...UCI, fen, [3, '>', 'go depth 2 searchmoves f2f1r g3g2'], [4, '<', 'bestmove (none)']]).ok);
  assert.ok(!run([...UCI, fen, [3, '>', 'go depth 2'], ...final(4, 'f2f1r')]).ok);
  assert.ok(run([...UCI, fen, [3, '>', 'go depth 2'], ...final(4, 'f2f1q')]).ok);
});

test('an iteration line before a later bestmove is not taken for its final line', () => {
  // A mate-in-one search that ran out of depth, then a go whose searchmoves
  // leave nothing, whose bestmove has no final line.
  const r = run([...UCI, [2, '>', 'position fen k7/8/1K6/8/8/8/8/7R w - - 0 1'], [3, '>', 'go infinite'],
    [4, '<', 'info depth 63 seldepth 1 score mate 1 nodes 1295 nps 185000 time 7 pv h1h8'],
    [10, '>', 'ucinewgame'], [11, '>', 'go movetime 3 searchmoves e7e8'], [12, '<', 'bestmove (none)']]);
  assert.ok(r.ok, r.reason);
});

test('quit ends a search at once, after the PV lines printed before it was read', () => {
  const base = [...UCI, [2, '>', 'go infinite'], [3, '<', 'info depth 1 seldepth 1 score cp 5 nodes 30 nps 0 time 1 pv e2e4'],
    [10, '>', 'quit'], [10, '<', 'info depth 2 seldepth 2 score cp 7 nodes 90 nps 0 time 8 pv d2d4 d7d5']];
  assert.ok(run(base).ok);
  assert.ok(!run([...base, [11, '<', 'readyok']]).ok);
});
