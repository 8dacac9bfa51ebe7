// A UCI engine started as a child process, read line by line: the small
// driver the benchmarks share. Node.js 18 or newer, no packages.
import { spawn } from 'node:child_process';

export class UciProcess {
  constructor(cmd) {
    this.proc = spawn(cmd[0], cmd.slice(1), { stdio: ['pipe', 'pipe', 'ignore'] });
    this.buffer = '';
    this.lines = [];
    this.waiter = null;
    this.proc.stdout.on('data', d => {
      this.buffer += d.toString();
      let i;
      while ((i = this.buffer.indexOf('\n')) >= 0) {
        this.lines.push(this.buffer.slice(0, i).replace(/\r$/, ''));
        this.buffer = this.buffer.slice(i + 1);
      }
      if (this.waiter) this.waiter();
    });
  }

  send(line) { this.proc.stdin.write(line + '\n'); }

  // The lines up to and including the first that starts with prefix.
  async until(prefix) {
    const seen = [];
    for (;;) {
      while (this.lines.length) {
        const l = this.lines.shift();
        seen.push(l);
        if (l.startsWith(prefix)) return seen;
      }
      await new Promise(resolve => { this.waiter = resolve; });
      this.waiter = null;
    }
  }

  // Sends quit and resolves when the process has ended.
  quit() {
    this.send('quit');
    return new Promise(resolve => this.proc.on('exit', resolve));
  }
}

export function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  if (!s.length) return NaN;
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}
