// The findings of whole transcripts: what the process did besides its output.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { findingsOf } from '../lib/analysis.mjs';

// A transcript of an engine that was sent nothing but the end of input and
// exited with code 0, printing stderr.
const quiet = stderr => ({ sent: [], output: [], exit: { code: 0, signal: null, at: 2 }, stderr,
  killedForHang: false, eofAt: 1, helpersLeft: [], probes: [] });

test('each kind of sanitizer report is a finding that quotes its line', () => {
  for (const line of ['==12==ERROR: AddressSanitizer: heap-use-after-free on address 0x1',
    '==12==ERROR: LeakSanitizer: detected memory leaks',
    'src/board.cpp:10:5: runtime error: signed integer overflow',
    'SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior src/board.cpp:10:5',
    'WARNING: ThreadSanitizer: data race (pid=12)']) {
    const { findings } = findingsOf(quiet(`some noise\n${line}\nmore noise\n`), 1);
    assert.deepEqual(findings, [{ kind: 'sanitizer', reason: `sanitizer report: ${line}` }], line);
  }
});

test('a clean run has no findings', () => {
  const { findings, result } = findingsOf(quiet('some noise\n'), 1);
  assert.deepEqual(findings, []);
  assert.ok(result.ok, result.reason);
});

test('a wrong answer is a protocol finding with its kind and reason only', () => {
  const t = { ...quiet(''), sent: [{ data: 'isready\n', at: 0 }] };
  const { findings, result, commands } = findingsOf(t, 1);
  assert.ok(!result.ok);
  assert.deepEqual(findings, [{ kind: 'protocol', reason: result.reason }]);
  assert.match(result.reason, /^expected readyok, but the output ended/);
  assert.deepEqual(commands.map(c => c.text ?? 'eof'), ['isready', 'eof']);
});
