// A UCI engine started as a child process, read line by line: the small
// driver the benchmarks share. Node.js 18 or newer, no packages.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { performance } from 'node:perf_hooks';

// After the exit, how long the lines still in the pipe may take to come.
const DRAIN_MS = 1000;

export class UciProcess {
  constructor(cmd) {
    this.cmd = cmd;
    this.proc = spawn(cmd[0], cmd.slice(1), { stdio: ['pipe', 'pipe', 'ignore'] });
    this.buffer = '';
    this.lines = [];
    this.waiter = null;
    this.exited = null;   // 'code N' or 'signal NAME' once the process has ended
    this.proc.stdout.on('data', d => {
      this.buffer += d.toString();
      let i;
      while ((i = this.buffer.indexOf('\n')) >= 0) {
        this.lines.push(this.buffer.slice(0, i).replace(/\r$/, ''));
        this.buffer = this.buffer.slice(i + 1);
      }
      this.wake();
    });
    this.outputEnded = new Promise(resolve => this.proc.stdout.on('close', resolve));
    this.proc.on('exit', (code, signal) => {
      this.exited = signal ? `signal ${signal}` : `code ${code}`;
      this.wake();
    });
    // Lines sent to a process that has ended are lost, not an error.
    this.proc.stdin.on('error', () => {});
  }

  wake() { if (this.waiter) this.waiter(); }

  send(line) { if (!this.exited) this.proc.stdin.write(line + '\n'); }

  // The lines up to and including the first that starts with prefix; throws
  // once the process has ended without printing one.
  async until(prefix) {
    const seen = [];
    let drained = false;
    for (;;) {
      while (this.lines.length) {
        const l = this.lines.shift();
        seen.push(l);
        if (l.startsWith(prefix)) return seen;
      }
      if (this.exited) {
        if (drained) throw new Error(`${this.cmd.join(' ')} exited (${this.exited}) without printing a line that starts with '${prefix}'`);
        // What it wrote before its end may still be on the way.
        let timer;
        await Promise.race([this.outputEnded, new Promise(resolve => { timer = setTimeout(resolve, DRAIN_MS); })]);
        clearTimeout(timer);
        drained = true;
        continue;
      }
      await new Promise(resolve => { this.waiter = resolve; });
      this.waiter = null;
    }
  }

  // Sends quit and resolves when the process has ended (at once when it
  // already has).
  quit() {
    if (this.exited) return Promise.resolve();
    this.send('quit');
    return new Promise(resolve => this.proc.once('exit', () => resolve()));
  }
}

export function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  if (!s.length) return NaN;
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}

// The "--name value" options before "--" on the command line, each of them
// one of the keys of defaults (whose values are the defaults, as text), and
// the words after "--". Prints usage and exits with status 2 on anything else.
export function parseOptions(argv, defaults, usage) {
  const split = argv.indexOf('--');
  if (split < 0 || split === argv.length - 1) {
    console.error(usage);
    process.exit(2);
  }
  const opts = { ...defaults };
  for (let i = 0; i < split; i += 2) {
    const name = argv[i].replace(/^--/, '');
    if (!argv[i].startsWith('--') || !Object.hasOwn(opts, name) || i + 1 >= split) {
      console.error(usage);
      process.exit(2);
    }
    opts[name] = argv[i + 1];
  }
  return { opts, rest: argv.slice(split + 1) };
}

// The "depth;FEN" lines of a position file ('#' starts a comment): the first
// count of them (all when count is 0), each searched to depth, or to its own
// depth when depth is 0.
export function readPositions(file, count = 0, depth = 0) {
  return readFileSync(file, 'utf8')
    .split('\n')
    .map(l => l.trim())
    .filter(l => l && !l.startsWith('#'))
    .map(l => {
      const [d, fen] = l.split(';');
      return { depth: Number(depth) || Number(d), fen: fen.trim() };
    })
    .slice(0, Number(count) || undefined);
}

// The bench's own position list.
export const DEFAULT_POSITIONS = fileURLToPath(new URL('./ttd-positions.txt', import.meta.url));

// An engine started with Hash and Threads set, ready for its first command.
export async function startEngine(cmd, hash, threads) {
  const e = new UciProcess(cmd);
  e.send('uci');
  await e.until('uciok');
  e.send(`setoption name Hash value ${hash}`);
  e.send(`setoption name Threads value ${threads}`);
  e.send('isready');
  await e.until('readyok');
  return e;
}

// Every position searched to its depth after "ucinewgame", timed from writing
// "go" to reading "bestmove": [{ ms, nodes }] in list order, nodes as the
// last report gave them.
export async function timeToDepth(e, positions) {
  const out = [];
  for (const p of positions) {
    e.send('ucinewgame');
    e.send('isready');
    await e.until('readyok');
    e.send(`position fen ${p.fen}`);
    const start = performance.now();
    e.send(`go depth ${p.depth}`);
    const lines = await e.until('bestmove');
    const ms = performance.now() - start;
    let nodes = 0;
    for (const l of lines) {
      const m = / nodes (\d+)/.exec(l);
      if (m) nodes = Number(m[1]);
    }
    out.push({ ms, nodes });
  }
  return out;
}
