// Checks a transcript (the lines sent with their send times, the lines the
// engine printed with their arrival times) against the behaviour the engine
// must have. The engine's state depends on moments the fuzzer cannot see (a
// limited search may end just before or just after a command arrives, an
// unlimited search may end by itself), so the checker keeps every state the
// engine could be in and drops those that the output contradicts. The
// transcript passes when at least one reading explains every line.
//
// Rules checked (one reading per state):
//  - a go with a limit prints one bestmove by itself; a go without a limit
//    prints it only on stop, ponderhit or end of input, once; an owed
//    bestmove survives bench, perft, eval, epd, uci, isready and setoption,
//    is cleared by position and ucinewgame while idle, and is printed first
//    by a new go; a stop with nothing owed prints no bestmove;
//  - position and go are ignored during a search; Hash and Threads set
//    during a search take effect after its bestmove;
//  - a refused FEN keeps the previous position; a moves list ends at its
//    first token that is not a legal move; each with its info string;
//  - bestmove, ponder and PV moves are legal where they are printed;
//  - readyok comes within a second; at end of input every search prints its
//    bestmove and the engine exits; quit exits at once.

import { legalMoves, lineProblem, perftCount, play, positionOf, START_KEY } from './chess_rules.mjs';
import {
  benchDepth, commandOf, goRequest, hashMbFor, parseDecimal, perftDepth, positionCommand, setoptionActions,
} from './engine_rules.mjs';

export const READY_LIMIT_MS = 1000;
const READY_LIMIT_AFTER_HEAVY_MS = 10000;   // right after a large Hash, a bench or a deep perft
const LIMITED_SEARCH_LIMIT_MS = 30000;      // a short limited search that takes this long hangs
const MAX_STATES = 200000;

export function classify(line) {
  if (line.startsWith('bestmove')) return 'bestmove';
  if (line === 'readyok') return 'readyok';
  if (line === 'uciok') return 'uciok';
  if (line.startsWith('info string position refused')) return 'refused';
  if (line.startsWith('info string ignoring the moves from ')) return 'cut';
  if (line.startsWith('info string')) return 'noise';
  if (/^info (.* )?pv( |$)/.test(line) || line.startsWith('info multipv')) return 'pv';
  if (line.startsWith('info')) return 'noise';
  if (line.startsWith('id ') || line.startsWith('option name ')) return 'noise';
  if (line === 'Varn II beta2 x64') return 'noise';
  if (/^Position \d+\/\d+: /.test(line)) return 'noise';
  if (/^Nodes searched: \d+$/.test(line)) return 'nodes';
  if (/^\d+ nodes \d+ nps$/.test(line)) return 'bench_end';
  if (/^[a-h][1-8][a-h][1-8][qrbn]?: \d+$/.test(line)) return 'perft_move';
  if (line === '') return 'blank';
  if (/^eval -?\d+$/.test(line)) return 'eval';
  if (line === 'File not found') return 'epd';
  return 'unknown';
}

function pvMoves(line) {
  const m = line.match(/ pv (.*)$/);
  return m ? m[1].trim().split(/\s+/).filter(Boolean) : [];
}

// Is the bestmove line right for a search of root (allowed: the searchmoves
// texts or null)? Returns null or the reason.
function bestmoveProblem(line, root, allowed) {
  const parts = line.split(' ');
  if (!(parts.length === 2 || (parts.length === 4 && parts[2] === 'ponder')))
    return `malformed bestmove line '${line}'`;
  const legal = legalMoves(root);
  const permitted = allowed ? allowed.filter(m => legal.has(m)) : [...legal.keys()];
  if (parts[1] === '(none)') {
    if (parts.length !== 2) return `'${line}': a ponder move after (none)`;
    return permitted.length ? `'${line}' but ${permitted.length} moves could be played in ${root}` : null;
  }
  if (!legal.has(parts[1])) return `illegal bestmove ${parts[1]} in ${root}`;
  if (allowed && permitted.length && !permitted.includes(parts[1]))
    return `bestmove ${parts[1]} is not among the searchmoves ${allowed.join(' ')}`;
  if (parts.length === 4) {
    const after = play(root, parts[1]);
    if (!legalMoves(after).has(parts[3])) return `illegal ponder move ${parts[3]} after ${parts[1]} in ${root}`;
  }
  return null;
}

// Can a search without a limit end by itself here? Only without a move to
// play, with a mate in one on the board, or with few pieces left, where the
// deepest iteration comes quickly; elsewhere it runs until told to stop.
function mayEndByItself(root, allowed) {
  const legal = legalMoves(root);
  const permitted = allowed ? allowed.filter(m => legal.has(m)) : [...legal.keys()];
  if (permitted.length === 0) return true;
  if (root.split(' ')[0].replace(/[^a-zA-Z]/g, '').length <= 6) return true;
  return permitted.some(m => {
    const after = play(root, m);
    return legalMoves(after).size === 0 && isCheck(after);
  });
}

function isCheck(key) {
  return positionOf(key).isCheck();
}

function stateKey(st) {
  return JSON.stringify([st.key, st.search, st.owed, st.deferred, st.deferredAt, st.resetAfter, st.threads, st.hashMb, st.ended]);
}

// commands: [{ text, at, index }] in the order the engine reads them, the
// last one { eof: true } or a quit; output: [{ line, at }];
// options.threads: the Threads value the engine starts with.
export function check(commands, output, options = {}) {
  const cls = output.map(o => classify(o.line));
  const next = []; // next[i]: index of the first line at or after i that is not noise
  {
    let j = output.length;
    for (let i = output.length; i >= 0; --i) {
      if (i < output.length && cls[i] !== 'noise') j = i;
      next[i] = j;
    }
  }
  // An iteration near the deepest one also lets a search without a limit
  // end by itself (it happens where every line is a quick draw or mate).
  const deepLines = [];
  output.forEach((o, i) => {
    const m = o.line.match(/^info depth (\d+)/);
    if (m && Number(m[1]) >= 60) deepLines.push(i);
  });
  const reachedLastDepth = (from, to) => deepLines.some(i => i >= from && i < to);
  const heavyAt = commands.filter(c => c.heavy).map(c => c.at);
  let best = { progress: -1, reason: 'no reading', at: null };
  // The reading that explained the most output is the one to report; among
  // equals, a failure of a command's own answer beats one of a search that
  // might have ended by itself.
  let weak = false;
  const fail = (h, reason) => {
    const progress = (h.oi * 100000 + h.ci) * 2 + (weak ? 0 : 1);
    if (progress > best.progress) best = { progress, reason, ci: h.ci, oi: h.oi, state: h.st };
    return null;
  };

  // Consumes output up to and including the next line that is not noise,
  // which must be of class want; PV lines on the way must be legal in the
  // running search's root. Returns the hypothesis after it, or null.
  const expect = (h, want, test, label = want) => {
    let i = h.oi;
    for (; i < output.length && cls[i] !== want; ++i) {
      if (cls[i] === 'noise') continue;
      if (cls[i] === 'pv') {
        if (!h.st.search) return fail({ ...h, oi: i }, `expected ${label}, got a PV line while no search runs: '${output[i].line}'`);
        const p = lineProblem(h.st.search.root, pvMoves(output[i].line));
        if (p) return fail({ ...h, oi: i }, `PV '${output[i].line}': ${p}`);
        continue;
      }
      return fail({ ...h, oi: i }, `expected ${label}, got '${output[i].line}'`);
    }
    if (i >= output.length) return fail({ ...h, oi: i }, `expected ${label}, but the output ended`);
    if (test) {
      const p = test(output[i]);
      if (p) return fail({ ...h, oi: i }, p);
    }
    return { ...h, oi: i + 1 };
  };

  const withState = (h, change) => ({ ...h, st: { ...h.st, ...change } });

  // After a restart or a new game the engine may hold the start position
  // or keep its own; both readings stay open until output decides.
  const resets = h => [h, withState(h, { key: START_KEY })];

  // Ends the running search with its bestmove line, then applies Hash and
  // Threads changes that waited for it.
  const endSearch = (h, how) => {
    const s = h.st.search;
    const after = expect(h, 'bestmove', o => {
      const p = bestmoveProblem(o.line, s.root, s.allowed);
      if (p) return `${p} (search of go #${s.go}, ended by ${how})`;
      if (s.kind === 'limited' && o.at - s.at > LIMITED_SEARCH_LIMIT_MS)
        return `the limited search of go #${s.go} took ${Math.round(o.at - s.at)} ms`;
      return null;
    }, `the bestmove of go #${s.go} (ended by ${how})`);
    if (!after) return [];
    if (h.st.deferred) {
      // The deferred change is announced by an info string, at the latest
      // right after the bestmove.
      const until = next[after.oi];
      let announced = false;
      for (let i = h.st.deferredAt; i < until && i < output.length; ++i)
        if (output[i].line.startsWith('info string') && cls[i] === 'noise') announced = true;
      if (!announced)
        return fail(after, `no info string for the Hash or Threads change held back by the search of go #${s.go}`) ?? [];
    }
    const done = withState(after, { search: null, deferred: 0, deferredAt: 0, resetAfter: 0, printed: h.st.printed + 1 });
    return h.st.deferred || h.st.resetAfter ? resets(done) : [done];
  };

  const printOwed = (h, how) => {
    const o = h.st.owed;
    const after = expect(h, 'bestmove', x => {
      const p = bestmoveProblem(x.line, o.root, o.allowed);
      return p ? `${p} (owed bestmove of go #${o.go}, printed by ${how})` : null;
    }, `the owed bestmove of go #${o.go} (due at ${how})`);
    return after ? [withState(after, { owed: null, printed: h.st.printed + 1 })] : [];
  };

  // The option scan of a setoption line, from action i on.
  const setoption = (h, c, actions, i) => {
    if (i >= actions.length) return [h];
    const a = actions[i];
    const st = h.st;
    const rest = x => setoption(x, c, actions, i + 1);
    switch (a.name) {
      case 'Hash': {
        if (a.value === null) return rest(h);
        const mb = hashMbFor(a.value);
        if (mb === st.hashMb) return rest(h);
        if (st.search) return rest(withState(h, { hashMb: mb, deferred: 1, deferredAt: st.deferred ? st.deferredAt : h.oi }));
        return resets(withState(h, { hashMb: mb }));
      }
      case 'Threads': {
        if (a.value === null) return rest(h);
        const v = parseDecimal(a.value);
        if (v === st.threads) return rest(h);
        const threads = Math.max(1, Math.min(16, v));
        if (st.search) return [withState(h, { threads, deferred: 1, deferredAt: st.deferred ? st.deferredAt : h.oi })];
        return resets(withState(h, { threads }));
      }
      case 'MultiPV': {
        if (a.value === null || !st.search) return rest(h);
        // A new line count may end a running search.
        return [h, ...endSearch(h, `setoption MultiPV (line ${c.index})`)].flatMap(rest);
      }
      case 'Clear': {
        if (!st.search) return resets(h);
        return [h, withState(h, { resetAfter: 1 }), ...endSearch(h, `Clear Hash (line ${c.index})`).flatMap(resets)];
      }
      case 'PV':
        return [h];
      default:
        return rest(h);
    }
  };

  const perftExpect = (h, depth) => {
    const key = h.st.key;
    const legal = legalMoves(key);
    const seen = new Set();
    let sum = 0;
    let x = h;
    for (let n = 0; n < legal.size; ++n) {
      x = expect(x, 'perft_move', o => {
        const [m, count] = o.line.split(': ');
        if (!legal.has(m) || seen.has(m)) return `perft lists ${m}, not a legal move of ${key} or listed twice`;
        seen.add(m);
        sum += Number(count);
        if (depth <= 2 && Number(count) !== perftCount(play(key, m), depth - 1))
          return `perft ${depth}: ${o.line} in ${key}, expected ${perftCount(play(key, m), depth - 1)}`;
        return null;
      });
      if (!x) return [];
    }
    x = x && expect(x, 'blank');
    x = x && expect(x, 'nodes', o => {
      const total = Number(o.line.split(': ')[1]);
      if (total !== sum) return `perft total ${total} is not the sum ${sum}`;
      if (depth <= 3 && total !== perftCount(key, depth))
        return `perft ${depth} of ${key}: ${total}, expected ${perftCount(key, depth)}`;
      return null;
    });
    return x ? [x] : [];
  };

  // Every reading after the engine executes command c in state h.
  const execute = (h, c) => {
    const st = h.st;
    const idle = !st.search;
    const h1 = { ...h, ci: h.ci + 1 };
    if (c.eof) {
      let outs = [h1];
      if (st.search) outs = endSearch(h1, 'end of input');
      else if (st.owed) outs = [h1, ...printOwed(h1, 'end of input')];
      return outs.map(x => withState(x, { ended: true, owed: null }));
    }
    switch (commandOf(c.text)) {
      case 'isready': {
        // After a bench, a deep perft or a large Hash the answer may wait
        // for that work; it is then timed from the work's last line.
        const heavy = heavyAt.some(t => t <= c.at && c.at - t < 60000);
        const limit = heavy ? READY_LIMIT_AFTER_HEAVY_MS : READY_LIMIT_MS;
        const from = heavy && h.oi > 0 ? Math.max(c.at, output[h.oi - 1].at) : c.at;
        const x = expect(h1, 'readyok', o =>
          o.at - from > limit ? `readyok ${Math.round(o.at - c.at)} ms after isready (line ${c.index})` : null);
        return x ? [x] : [];
      }
      case 'uci': {
        const x = expect(h1, 'uciok');
        if (!x) return [];
        return idle ? [withState(x, { key: START_KEY })] : [x];
      }
      case 'ucinewgame':
        if (idle) return resets(withState(h1, { owed: null }));
        // During a search it may be ignored, end the search, or wait for its end.
        return [h1, withState(h1, { resetAfter: 1 }),
          ...endSearch(h1, `ucinewgame (line ${c.index})`).flatMap(x => resets(withState(x, { owed: null })))];
      case 'position': {
        if (!idle) return [h1];
        const r = positionCommand(c.text, st.key);
        let x = withState(h1, { owed: null, key: r.key });
        if (r.info && r.info.refused)
          x = expect(x, 'refused', null);
        else if (r.info)
          x = expect(x, 'cut', o => {
            const shown = o.line.slice('info string ignoring the moves from '.length).replace(/ on: .*$/, '');
            return shown === r.info.cut ? null : `moves cut at '${shown}', expected at '${r.info.cut}' (line ${c.index})`;
          });
        return x ? [x] : [];
      }
      case 'go': {
        if (!idle) return [h1];
        let starts = st.owed ? printOwed(h1, `go (line ${c.index})`) : [h1];
        const r = goRequest(c.text);
        const mayEnd = mayEndByItself(st.key, r.searchmoves);
        return starts.map(x => withState(x, {
          search: { go: c.index, kind: r.kind, root: st.key, ponder: r.ponder, clock: r.clock, allowed: r.searchmoves, at: c.at, mayEnd, startOi: x.oi },
          goes: x.st.goes + 1,
        }));
      }
      case 'goperft':
        return idle ? perftExpect(h1, perftDepth(c.text, 2)) : [h1];
      case 'perft':
        return idle ? perftExpect(h1, perftDepth(c.text, 1)) : [h1];
      case 'bench': {
        if (!idle) return [h1];
        let x = expect(h1, 'nodes');
        x = x && expect(x, 'bench_end');
        return x ? [withState(x, { key: START_KEY })] : [];
      }
      case 'eval': {
        if (!idle) return [h1];
        const x = expect(h1, 'eval');
        return x ? [x] : [];
      }
      case 'epd': {
        if (!idle) return [h1];
        const x = expect(h1, 'epd');
        return x ? [x] : [];
      }
      case 'stop':
        if (!idle) return endSearch(h1, `stop (line ${c.index})`);
        return st.owed ? printOwed(h1, `stop (line ${c.index})`) : [h1];
      case 'ponderhit': {
        if (idle) return st.owed ? printOwed(h1, `ponderhit (line ${c.index})`) : [h1];
        const s = st.search;
        const kind = s.ponder && s.clock ? 'limited' : s.kind === 'limited' ? 'limited' : 'mixed';
        return [withState(h1, { search: { ...s, kind } })];
      }
      case 'quit': {
        // The engine ends at once; a bestmove printed on the way is no fault.
        let outs = [h1];
        if (st.search) outs = [h1, ...endSearch(h1, 'quit')];
        else if (st.owed) outs = [h1, ...printOwed(h1, 'quit')];
        return outs.map(x => withState(x, { ended: true, search: null, owed: null }));
      }
      case 'setoption':
        return setoption(h1, c, setoptionActions(c.text), 0);
      default:
        return [h1];
    }
  };

  // Readings in which the running search ends before the next command.
  const endsByItself = h => {
    const s = h.st.search;
    if (!s) return [];
    const out = [];
    if (s.kind !== 'unlimited') out.push(...endSearch(h, 'itself'));
    if (s.kind !== 'limited' && (s.mayEnd || reachedLastDepth(s.startOi, next[h.oi]))) {
      const owed = { go: s.go, root: s.root, allowed: s.allowed };
      // Its last PV lines come before its end, whenever they arrived.
      let oi = h.oi;
      for (let j = next[oi]; j < output.length && cls[j] === 'pv'; j = next[oi]) {
        if (lineProblem(s.root, pvMoves(output[j].line))) break;
        oi = j + 1;
      }
      const ended = withState({ ...h, oi }, { search: null, owed, deferred: 0, deferredAt: 0, resetAfter: 0 });
      out.push(...(h.st.deferred || h.st.resetAfter ? resets : x => [x])(ended));
    }
    return out;
  };

  const start = {
    ci: 0, oi: 0,
    st: { key: START_KEY, search: null, owed: null, deferred: 0, deferredAt: 0, resetAfter: 0, threads: options.threads ?? 1, hashMb: 64, ended: false, goes: 0, printed: 0 },
  };
  const stack = [start];
  const visited = new Set();
  let states = 0;
  while (stack.length) {
    const h = stack.pop();
    const k = `${h.ci}|${h.oi}|${stateKey(h.st)}`;
    if (visited.has(k)) continue;
    visited.add(k);
    if (++states > MAX_STATES) return { ok: false, inconclusive: true, reason: 'too many readings', states };

    if (h.st.ended) {
      // After the end of input or quit only noise may follow.
      const j = next[h.oi];
      if (j >= output.length) return { ok: true, states, goes: h.st.goes, printed: h.st.printed };
      fail({ ...h, oi: j }, `output after the end: '${output[j].line}'`);
      continue;
    }
    // PV lines of the running search that came before the next command.
    const c = h.ci < commands.length ? commands[h.ci] : null;
    let j = next[h.oi];
    let bad = null;
    while (h.st.search && j < output.length && cls[j] === 'pv' && (!c || output[j].at < c.at)) {
      const p = lineProblem(h.st.search.root, pvMoves(output[j].line));
      if (p) { bad = `PV '${output[j].line}': ${p} (search of go #${h.st.search.go})`; break; }
      h.oi = j + 1;
      j = next[h.oi];
    }
    if (bad) { fail({ ...h, oi: j }, bad); continue; }
    weak = true;
    for (const x of endsByItself(h)) stack.push(x);
    weak = false;
    if (c) {
      // Output that arrived before the command was sent came before it.
      if (j < output.length && output[j].at < c.at && !c.eof) {
        fail(h, `'${output[j].line}' arrived before line ${c.index} ('${shortText(c.text)}') was sent, and nothing before explains it`);
        continue;
      }
      for (const x of execute(h, c)) stack.push(x);
    } else {
      fail(h, 'the commands ended without the end of input');
    }
  }
  const last = commands[best.ci - 1];
  const where = last ? ` (after line ${last.index}${last.eof ? ', the end of input' : `: '${shortText(last.text)}'`})` : '';
  return { ok: false, reason: best.reason + where, ci: best.ci, oi: best.oi, state: best.state, states };
}

export function shortText(text) {
  const t = text.length > 60 ? `${text.slice(0, 60)}... (${text.length} bytes)` : text;
  return t.replace(/[^\x20-\x7e]/g, c => `\\x${c.charCodeAt(0).toString(16).padStart(2, '0')}`);
}
