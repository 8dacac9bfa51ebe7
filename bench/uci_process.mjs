// A UCI engine started as a child process, read line by line: the small
// driver the benchmarks share. Node.js 18 or newer, no packages.
import { spawn } from 'node:child_process';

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
