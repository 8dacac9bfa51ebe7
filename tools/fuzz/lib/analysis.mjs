// The verdict on one transcript: the lines the engine executed, rebuilt
// from the bytes sent, and every finding. Runs in a worker thread, so that
// checking one stream never delays the clocks of the streams still running.

import { parentPort } from 'node:worker_threads';
import { check, shortText } from './checker.mjs';
import { commandOf, splitLines, setoptionActions, hashMbFor, perftDepth } from './engine_rules.mjs';

export const EXIT_LIMIT_MS = 20000;   // from the end of input to the process's exit
// The stderr line that shows a sanitizer report.
const SANITIZER = /.*(AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|ThreadSanitizer|runtime error:).*/;

// The lines the engine executes, with the time the last byte of each was
// written; heavy marks commands that may delay the next readyok.
export function commandsOf(transcript) {
  let bytes = '';
  const ends = [];
  for (const s of transcript.sent) {
    bytes += s.data;
    ends.push({ end: bytes.length, at: s.at });
  }
  const lines = splitLines(bytes);
  let e = 0;
  const commands = lines.map((l, index) => {
    while (ends[e].end < l.end) ++e;
    return { text: l.text, at: ends[e].at, index: index + 1, heavy: isHeavy(l.text) };
  });
  commands.push({ eof: true, at: transcript.eofAt ?? Infinity, index: commands.length + 1 });
  return commands;
}

function isHeavy(text) {
  const c = commandOf(text);
  if (c === 'bench') return true;
  if (c === 'perft' && perftDepth(text, 1) >= 3) return true;
  if (c === 'goperft' && perftDepth(text, 2) >= 3) return true;
  if (c === 'setoption') return setoptionActions(text).some(a => (a.name === 'Hash' && a.value !== null && hashMbFor(a.value) >= 256) || a.name === 'Threads');
  return false;
}

// Every finding of one transcript, the first one first.
export function findingsOf(transcript, threads) {
  const out = [];
  const { exit, stderr } = transcript;
  const sanitizer = stderr.match(SANITIZER);
  if (sanitizer) out.push({ kind: 'sanitizer', reason: `sanitizer report: ${sanitizer[0]}` });
  if (transcript.killedForHang) out.push({ kind: 'hang', reason: `no exit within ${EXIT_LIMIT_MS / 1000} s after the end of input` });
  else if (exit.signal) out.push({ kind: 'crash', reason: `killed by ${exit.signal}` });
  else if (exit.code !== 0) out.push({ kind: 'exit', reason: `exit code ${exit.code}` });
  for (const p of transcript.probes ?? [])
    if (p.got !== null && p.got !== p.want)
      out.push({ kind: 'helpers', reason: `${p.got} helper processes run after a Threads change and isready, expected ${p.want}` });
  if (transcript.helpersLeft?.length)
    out.push({ kind: 'helpers', reason: `${transcript.helpersLeft.length} helper processes still ran after the engine had ended` });
  const unterminated = transcript.output.find(o => o.unterminated);
  if (unterminated) out.push({ kind: 'output', reason: `an output line without a line feed: '${shortText(unterminated.line)}'` });
  const commands = commandsOf(transcript);
  const result = check(commands, transcript.output.filter(o => !o.unterminated), { threads });
  if (!result.ok) out.push({ kind: result.inconclusive ? 'inconclusive' : 'protocol', reason: result.reason });
  return { findings: out, result, commands };
}

if (parentPort) parentPort.on('message', ({ id, transcript, threads }) => {
  parentPort.postMessage({ id, ...findingsOf(transcript, threads) });
});
