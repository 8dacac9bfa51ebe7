// UCI stream fuzzer: seeded random streams of valid and broken commands,
// sent at random moments, with the engine's answers checked against a model
// of what it must print (see lib/checker.mjs). Crashes (a signal, a
// sanitizer report), hangs and wrong answers are findings: the stream is
// written to a file that --replay runs again. Exits 1 on any finding.
//
//   node stream_fuzz.mjs [--streams N] [--minutes M] [--jobs J] [--seed S]
//        [--threads-option 1,2] [--out DIR] [--verbose] -- ENGINE [ARGS...]
// --threads-option lists the Threads values the streams set (each stream
// starts with one of them); Threads above 1 runs helper processes, which
// must all end with the engine.
//   node stream_fuzz.mjs --replay FILE [--repeat N] -- ENGINE [ARGS...]

import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, mkdirSync, writeFileSync, readFileSync, readdirSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import { Worker } from 'node:worker_threads';

import { shortText } from './lib/checker.mjs';
import { EXIT_LIMIT_MS } from './lib/analysis.mjs';
import { generateStream } from './lib/generator.mjs';

// One checking thread per job; results come back by request number.
function checkers(count) {
  const url = new URL('./lib/analysis.mjs', import.meta.url);
  const pool = Array.from({ length: count }, () => new Worker(url));
  const waiting = new Map();
  let nextId = 0, turn = 0;
  for (const w of pool) {
    w.on('message', m => { waiting.get(m.id)(m); waiting.delete(m.id); });
  }
  return (transcript, threads) => new Promise(resolve => {
    const id = nextId++;
    waiting.set(id, resolve);
    pool[turn++ % pool.length].postMessage({ id, transcript, threads });
  });
}

function usage() {
  console.error('usage: node stream_fuzz.mjs [--streams N] [--minutes M] [--jobs J] [--seed S] [--threads-option 1,2] [--out DIR] [--verbose] -- ENGINE [ARGS...]');
  console.error('       node stream_fuzz.mjs --replay FILE [--repeat N] -- ENGINE [ARGS...]');
  process.exit(2);
}

function parseArgs(argv) {
  const split = argv.indexOf('--');
  if (split < 0 || split === argv.length - 1) usage();
  const o = { streams: null, minutes: null, jobs: Math.max(1, Math.min(4, availableParallelism())), seed: 1,
    threads: [1, 2], out: 'findings', replay: null, repeat: 1, verbose: false };
  for (let i = 0; i < split; ++i) {
    const a = argv[i], v = argv[i + 1];
    if (a === '--streams') o.streams = Number(v), ++i;
    else if (a === '--minutes') o.minutes = Number(v), ++i;
    else if (a === '--jobs') o.jobs = Math.max(1, Number(v)), ++i;
    else if (a === '--seed') o.seed = Number(v), ++i;
    else if (a === '--threads-option') o.threads = v.split(',').map(Number), ++i;
    else if (a === '--out') o.out = v, ++i;
    else if (a === '--replay') o.replay = v, ++i;
    else if (a === '--repeat') o.repeat = Number(v), ++i;
    else if (a === '--verbose') o.verbose = true;
    else usage();
  }
  if (o.streams === null && o.minutes === null) o.streams = 100;
  o.engine = argv.slice(split + 1);
  // Streams run in a scratch directory: a path is made absolute, a bare
  // name is left to the search of PATH.
  if (o.engine[0].includes('/')) o.engine[0] = resolve(o.engine[0]);
  return o;
}

// The helper processes that the engine with process id pid started and
// that are still there: their command line is "varn child <pid> <n>".
function helpersOf(pid) {
  const out = [];
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    let argv;
    try { argv = readFileSync(`/proc/${d}/cmdline`, 'latin1').split('\0'); } catch { continue; }
    if (argv[1] === 'child' && argv[2] === String(pid)) out.push(Number(d));
  }
  return out;
}

const HELPER_EXIT_LIMIT_MS = 3000;   // from the engine's exit to its helpers' exit
const PROBE_LIMIT_MS = 10000;        // for the helper count after a Threads change

// Runs one stream against a fresh engine in an empty working directory.
// Returns the transcript: the steps with their send times, the output lines
// with their arrival times, the exit and stderr.
function runStream(engineCmd, steps) {
  return new Promise(done => {
    const dir = mkdtempSync(join(tmpdir(), 'varn-fuzz-'));
    const proc = spawn(engineCmd[0], engineCmd.slice(1), { cwd: dir, stdio: ['pipe', 'pipe', 'pipe'] });
    const t0 = performance.now();
    const now = () => performance.now() - t0;
    const output = [];
    let pending = '';
    let stderr = '';
    let exit = null;
    let killedForHang = false;
    let eofAt = null;
    const sent = [];
    const probes = [];
    proc.stdout.setEncoding('latin1');
    proc.stdout.on('data', d => {
      const at = now();
      pending += d;
      let i;
      while ((i = pending.indexOf('\n')) >= 0) {
        output.push({ line: pending.slice(0, i), at });
        pending = pending.slice(i + 1);
      }
    });
    proc.stderr.setEncoding('latin1');
    proc.stderr.on('data', d => { if (stderr.length < 200000) stderr += d; });
    proc.stdin.on('error', () => {});
    let hangTimer = null;
    proc.on('close', async (code, signal) => {
      if (hangTimer) clearTimeout(hangTimer);
      exit = { code, signal, at: now() };
      if (pending.length) output.push({ line: pending, at: now(), unterminated: true });
      // Helpers still running a while after the engine ended are a finding;
      // they are ended here so that they cannot pile up.
      let helpersLeft = helpersOf(proc.pid);
      for (const until = now() + HELPER_EXIT_LIMIT_MS; helpersLeft.length && now() < until;) {
        await new Promise(r => setTimeout(r, 100));
        helpersLeft = helpersOf(proc.pid);
      }
      for (const pid of helpersLeft) try { process.kill(pid, 'SIGKILL'); } catch {}
      rmSync(dir, { recursive: true, force: true });
      done({ sent, output, exit, stderr, killedForHang, eofAt, helpersLeft, probes });
    });

    let i = 0;
    const step = () => {
      if (exit) return;
      if (i >= steps.length) return;
      const s = steps[i++];
      if (s.probe === 'helpers') {
        // Once the engine has answered s.readyok isready lines, it runs
        // s.helpers helper processes (they may take a moment to start or
        // to end); the stream goes on after the count.
        const until = now() + PROBE_LIMIT_MS;
        const poll = () => {
          if (exit) return;
          const ready = output.filter(o => o.line === 'readyok').length >= s.readyok;
          const got = ready ? helpersOf(proc.pid).length : null;
          if (got === s.helpers || now() > until) {
            probes.push({ want: s.helpers, got });
            step();
          } else setTimeout(poll, 20);
        };
        poll();
        return;
      }
      if (s.end === 'eof') {
        eofAt = now();
        proc.stdin.end();
        hangTimer = setTimeout(() => { killedForHang = true; proc.kill('SIGKILL'); }, EXIT_LIMIT_MS);
        return;
      }
      sent.push({ data: s.data, at: now() });
      proc.stdin.write(Buffer.from(s.data, 'latin1'));
      if (s.wait > 0) setTimeout(step, s.wait);
      else setImmediate(step);
    };
    step();
  });
}

function transcriptText(transcript, commands, result) {
  const lines = [];
  const events = [];
  for (const c of commands) if (!c.eof) events.push({ at: c.at, text: `> [${c.index}] ${shortText(c.text)}` });
  if (transcript.eofAt !== null) events.push({ at: transcript.eofAt, text: '> (end of input)' });
  transcript.output.forEach((o, i) => events.push({ at: o.at, text: `< {${i}} ${shortText(o.line)}`, out: true }));
  events.sort((a, b) => a.at - b.at || (a.out ? 1 : 0) - (b.out ? 1 : 0));
  for (const e of events) lines.push(`${e.at.toFixed(1).padStart(9)} ${e.text}`);
  lines.push(`exit: ${JSON.stringify(transcript.exit)}`);
  if (transcript.stderr) lines.push('stderr:', transcript.stderr);
  if (result && !result.ok) {
    lines.push(`checker: ${result.reason}`);
    lines.push(`  at command ${result.ci} and output line {${result.oi}}; state ${JSON.stringify(result.state)}`);
  }
  return lines.join('\n') + '\n';
}

function writeSteps(file, steps) {
  writeFileSync(file, steps.map(s => JSON.stringify(s)).join('\n') + '\n', 'utf8');
}

function readSteps(file) {
  return readFileSync(file, 'utf8').split('\n').filter(Boolean).map(l => JSON.parse(l));
}

async function threadsDefault(engineCmd) {
  const t = await runStream(engineCmd, [{ data: 'uci\n', wait: 300 }, { end: 'eof', wait: 0 }]);
  const line = t.output.find(o => o.line.startsWith('option name Threads'));
  const m = line && line.line.match(/default (\d+)/);
  return m ? Number(m[1]) : 1;
}

async function main() {
  const o = parseArgs(process.argv.slice(2));
  const threads = await threadsDefault(o.engine);
  const analyse = checkers(o.jobs);
  const totals = { streams: 0, commands: 0, goes: 0, bestmoves: 0, findings: 0, inconclusive: 0, byKind: {} };

  const report = (label, steps, transcript, analysis) => {
    const { findings, result, commands } = analysis;
    totals.streams++;
    totals.commands += commands.length - 1;
    if (result.ok) { totals.goes += result.goes; totals.bestmoves += result.printed; }
    const real = findings.filter(f => f.kind !== 'inconclusive');
    if (findings.some(f => f.kind === 'inconclusive')) totals.inconclusive++;
    if (!real.length) {
      if (o.verbose) console.log(`${label}: ok (${commands.length - 1} lines, ${transcript.output.length} output lines, ${result.states} readings)`);
      return;
    }
    totals.findings++;
    for (const f of real) totals.byKind[f.kind] = (totals.byKind[f.kind] || 0) + 1;
    mkdirSync(o.out, { recursive: true });
    const base = join(o.out, label.replace(/[^a-z0-9-]+/gi, '-'));
    writeSteps(`${base}.stream`, steps);
    writeFileSync(`${base}.log`, transcriptText(transcript, commands, result));
    console.log(`FINDING ${label}: ${real.map(f => `[${f.kind}] ${f.reason}`).join('; ')}`);
    console.log(`  stream: ${base}.stream (node stream_fuzz.mjs --replay ${base}.stream -- ${o.engine.join(' ')})`);
    console.log(`  transcript: ${base}.log`);
  };

  if (o.replay) {
    const steps = readSteps(o.replay);
    for (let r = 0; r < o.repeat; ++r) {
      const transcript = await runStream(o.engine, steps);
      const analysis = await analyse(transcript, threads);
      report(`replay-${r + 1}`, steps, transcript, analysis);
      if (o.verbose || o.repeat === 1) process.stdout.write(transcriptText(transcript, analysis.commands, analysis.result));
    }
  } else {
    const deadline = o.minutes !== null ? performance.now() + o.minutes * 60000 : Infinity;
    let nextStream = 0;
    const worker = async () => {
      for (;;) {
        if (o.streams !== null && nextStream >= o.streams) return;
        if (performance.now() >= deadline) return;
        const n = nextStream++;
        const steps = generateStream(o.seed, n, { threads: o.threads });
        const transcript = await runStream(o.engine, steps);
        report(`seed-${o.seed}-stream-${n}`, steps, transcript, await analyse(transcript, threads));
      }
    };
    await Promise.all(Array.from({ length: o.jobs }, worker));
  }
  console.log(`streams ${totals.streams}, lines ${totals.commands}, searches ${totals.goes}, bestmoves ${totals.bestmoves} ` +
    `(in streams without findings); streams with findings ${totals.findings} ${JSON.stringify(totals.byKind)}; inconclusive ${totals.inconclusive}`);
  process.exit(totals.findings ? 1 : 0);
}

main();
