// The checker on hand-written transcripts: sessions the engine must be able
// to print pass, and each kind of wrong answer is caught.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { check } from '../lib/checker.mjs';
import { checkFen, positionCommand, splitLines } from '../lib/engine_rules.mjs';
import { START_KEY } from '../lib/chess_rules.mjs';

// A transcript from a script of [time, '>' | '<', text]: lines sent, lines
// printed; the end of input comes after the last entry.
function run(script) {
  const commands = [], output = [];
  let last = 0;
  for (const [at, dir, text] of script) {
    last = at;
    if (dir === '>') commands.push({ text, at, index: commands.length + 1 });
    else output.push({ line: text, at });
  }
  commands.push({ eof: true, at: last + 1, index: commands.length + 1 });
  return check(commands, output, { threads: 1 });
}

const UCI = [[0, '>', 'uci'], [1, '<', 'id name Varn'], [1, '<', 'uciok']];

test('an ordinary session passes', () => {
  const r = run([...UCI,
    [2, '>', 'position startpos moves e2e4'], [3, '>', 'go depth 2'],
    [4, '<', 'info depth 1 seldepth 1 score cp 10 nodes 20 nps 0 pv e7e5 g1f3'],
    [5, '<', 'bestmove e7e5 ponder g1f3'],
    [6, '>', 'isready'], [7, '<', 'readyok']]);
  assert.ok(r.ok, r.reason);
});

test('an infinite search that ended by itself prints its bestmove at stop, once', () => {
  const mate = 'position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1';
  const good = [...UCI, [2, '>', mate], [3, '>', 'go infinite'], [4, '>', 'isready'], [5, '<', 'readyok'],
    [6, '>', 'stop'], [7, '<', 'bestmove (none)'], [8, '>', 'stop']];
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
  const cases = {
    'illegal bestmove': [[2, '>', 'go depth 1'], [3, '<', 'bestmove e2e5']],
    'illegal ponder move': [[2, '>', 'go depth 1'], [3, '<', 'bestmove e2e4 ponder e2e4']],
    'illegal PV': [[2, '>', 'go depth 1'], [3, '<', 'info depth 1 score cp 0 nodes 1 nps 1 pv e2e4 e2e4'], [4, '<', 'bestmove e2e4']],
    'no bestmove for a limited go': [[2, '>', 'go depth 1'], [3, '>', 'isready'], [4, '<', 'readyok']],
    'an infinite search answering before stop': [[2, '>', 'go infinite'], [3, '<', 'bestmove e2e4'], [4, '>', 'stop']],
    'a slow readyok': [[2, '>', 'isready'], [2000, '<', 'readyok']],
    'a bestmove after a position during a search': [[2, '>', 'go infinite'], [3, '>', 'position startpos moves e2e4'],
      [4, '>', 'stop'], [5, '<', 'bestmove e7e5']],
    'a refused FEN without its info string': [[2, '>', 'position fen 8/8/8 w - -'], [3, '>', 'isready'], [4, '<', 'readyok']],
  };
  for (const [name, lines] of Object.entries(cases)) assert.ok(!run([...UCI, ...lines]).ok, name);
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

test('Hash set during a search waits for its bestmove and is announced', () => {
  const base = [...UCI, [2, '>', 'go infinite'], [3, '>', 'setoption name Hash value 16'], [4, '>', 'stop'],
    [5, '<', 'bestmove e2e4']];
  assert.ok(run([...base.slice(0, 6), [5, '<', 'info string Hash 16 MB after the search'], ...base.slice(6)]).ok);
  assert.ok(!run(base).ok);
});
