// Checks a transcript (the lines sent with their send times, the lines the
// engine printed with their arrival times) against the behaviour the engine
// must have. The engine's state depends on moments the fuzzer cannot see (a
// limited search may end just before or just after a command arrives, an
// unlimited search may end by itself, a perft may or may not have finished
// when a line arrives), so the checker keeps every state the engine could be
// in and drops those that the output contradicts. The transcript passes when
// at least one reading explains every line.
//
// Rules checked (one reading per state):
//  - a go with a limit prints one bestmove by itself; a go without a limit
//    prints it only on stop, ponderhit or end of input, once; an owed
//    bestmove survives bench, perft, eval, epd, uci, isready, setoption and
//    restarts, is cleared by position and ucinewgame while idle, and is
//    printed first by a new go; a stop or ponderhit with nothing owed prints
//    nothing;
//  - every bestmove comes right after its final report line: the info line
//    of the move played (its PV starts with the move, its second move is the
//    ponder move), or "info depth 0 score mate 0" / "score cp 0" without a
//    legal move; nothing when searchmoves left no move;
//  - position and go are ignored during a search; ucinewgame, Clear Hash and
//    MultiPV end it; Hash and Threads set during a search are announced at
//    once and carried out after its bestmove; every restart and reset sets
//    up the start position; clamped, rounded and unknown option values are
//    each announced once;
//  - during perft, go perft and bench, isready is answered at once, stop
//    ends the command with one info string naming what it finished (no
//    totals), every other line, quit included, is kept and carried out
//    afterwards, in order (nothing after a quit is kept), and at the end of
//    input the command runs to its end;
//  - a go line names the words it ignores in one info string before its
//    search;
//  - a refused FEN keeps the previous position; a moves list ends at its
//    first token that is not a legal move; each with its info string;
//  - bestmove, ponder and PV moves are legal where they are printed; perft
//    counts match the rules library;
//  - readyok comes within a second; at end of input every search prints its
//    bestmove and the engine exits; quit exits at once.

import { legalMoves, lineProblem, perftCount, play, positionOf, searchedMoves, START_KEY } from './chess_rules.mjs';
import {
  commandOf, goNote, goRequest, hashMbFor, parseDecimal, perftDepth, positionCommand, setoptionActions,
} from './engine_rules.mjs';

export const READY_LIMIT_MS = 1000;
const READY_LIMIT_AFTER_HEAVY_MS = 10000;   // right after a large Hash, a bench or a deep perft
const LIMITED_SEARCH_LIMIT_MS = 30000;      // a short limited search that takes this long hangs
const MAX_STATES = 200000;
const MAX_PROCESSES = 16;
const MAX_MULTIPV = 64;
// Room for the lines kept while perft or bench runs: each line costs its
// length and one byte more.
const DEFERRED_STORE_BYTES = 4 * 65536;

// The info line that comes right before a bestmove other than "(none)".
const FINAL = /^info depth \d+(?: seldepth \d+)?( score (cp|mate) -?\d+( lowerbound)?)? nodes \d+ nps \d+(?: hashfull \d+)? time \d+ pv (\S+(?: \S+)*)$/;
const DEFERRED = /^info string (Hash (\d+) MB|Threads (\d+)|UCI_Chess960) takes effect when this search has ended$/;
const DROPPED = 'info string too many commands while busy; one was dropped';
const PERFT_STOPPED = /^info string perft stopped: (\d+) nodes counted$/;
const BENCH_STOPPED = /^info string bench stopped: (\d+) nodes counted in (\d+) of (\d+) positions$/;
const NOTES = {
  hashRange: /^info string Hash value .* is not in 1\.\.1024, using (\d+) MB$/,
  hashRounded: /^info string Hash .* MB rounded down to a power of two: (\d+) MB$/,
  threadsRange: /^info string Threads value .* is not in 1\.\.16, using (\d+)$/,
  threadsMore: /^info string Threads (\d+) is more than the (\d+) processors declared, running (\d+) processes anyway$/,
  multipvRange: /^info string MultiPV value .* is not in 1\.\.64, using (\d+)$/,
  overheadRange: /^info string Move Overhead value .* is not in 0\.\.5000, using (\d+)$/,
  unknown: /^info string unknown option .+$/,
};

export function classify(line) {
  if (line.startsWith('bestmove')) return 'bestmove';
  if (line === 'readyok') return 'readyok';
  if (line === 'uciok') return 'uciok';
  if (line.startsWith('info string position refused')) return 'refused';
  if (line.startsWith('info string ignoring the moves from ')) return 'cut';
  if (DEFERRED.test(line)) return 'deferred';
  if (line === DROPPED) return 'dropped';
  if (PERFT_STOPPED.test(line)) return 'perft_stopped';
  if (BENCH_STOPPED.test(line)) return 'bench_stopped';
  if (line.startsWith('info string go: ')) return 'go_note';
  if (Object.values(NOTES).some(r => r.test(line))) return 'note';
  if (line.startsWith('info string')) return 'noise';
  if (line === 'info depth 0 score mate 0' || line === 'info depth 0 score cp 0') return 'none_info';
  if (/^info (.* )?pv( |$)/.test(line) || line.startsWith('info multipv')) return 'pv';
  if (line.startsWith('info')) return 'noise';
  if (line.startsWith('id ') || line.startsWith('option name ')) return 'noise';
  if (line === 'Varn II beta2 x64') return 'noise';
  if (/^Position \d+\/\d+: .* nodes \d+$/.test(line)) return 'bench_position';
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

// The moves a search of root may play (allowed: the searchmoves texts or
// null): searchmoves lists only moves the engine generates.
function permittedMoves(root, allowed) {
  const searched = searchedMoves(root);
  return allowed ? searched.filter(m => allowed.includes(m)) : searched;
}

// Is the bestmove line right for a search of root (allowed: the searchmoves
// texts or null)? Returns null or the reason.
function bestmoveProblem(line, root, allowed) {
  const parts = line.split(' ');
  if (!(parts.length === 2 || (parts.length === 4 && parts[2] === 'ponder')))
    return `malformed bestmove line '${line}'`;
  const legal = legalMoves(root);
  const permitted = permittedMoves(root, allowed);
  if (parts[1] === '(none)') {
    if (parts.length !== 2) return `'${line}': a ponder move after (none)`;
    return permitted.length ? `'${line}' but ${permitted.length} moves could be played in ${root}` : null;
  }
  if (!legal.has(parts[1])) return `illegal bestmove ${parts[1]} in ${root}`;
  if (!permitted.includes(parts[1]))
    return allowed ? `bestmove ${parts[1]} is not among the searchmoves ${allowed.join(' ')} that the engine generates`
      : `bestmove ${parts[1]} is a promotion the engine does not generate`;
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
  const permitted = permittedMoves(root, allowed);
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
  return JSON.stringify([st.key, st.search, st.owed, st.pendHash, st.pendThreads, st.pendReset, st.threads, st.hashMb,
    st.ended, st.busy, st.queue, st.quitQueued, st.inputEnded]);
}

// commands: [{ text, at, index }] in the order the engine reads them, the
// last one { eof: true }; output: [{ line, at }]; options.threads: the
// Threads value the engine starts with, which is also the number of
// processors it declares.
export function check(commands, output, options = {}) {
  const threadLimit = options.threads ?? 1;
  const cls = output.map(o => classify(o.line));
  const next = []; // next[i]: index of the first line at or after i that is not noise
  {
    let j = output.length;
    for (let i = output.length; i >= 0; --i) {
      if (i < output.length && cls[i] !== 'noise') j = i;
      next[i] = j;
    }
  }
  // The final report line of a search: the info line (or the no-move line)
  // that the same write ends with its bestmove.
  // Both come in one write, so they arrive together.
  const isFinal = j => (cls[j] === 'pv' || cls[j] === 'none_info') && j + 1 < output.length && cls[j + 1] === 'bestmove' &&
    output[j + 1].at === output[j].at;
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

  // Finds the next line of class want from h.oi on, passing over noise and
  // the lines skip accepts; PV lines on the way must be legal in the running
  // search's root. Returns its index, or null once the failure is recorded.
  const seek = (h, want, label, skip = () => false) => {
    let i = h.oi;
    for (; i < output.length && cls[i] !== want; ++i) {
      if (cls[i] === 'noise' || skip(i)) continue;
      if (cls[i] === 'pv' && h.st.search) {
        const p = lineProblem(h.st.search.root, pvMoves(output[i].line));
        if (p) return fail({ ...h, oi: i }, `PV '${output[i].line}': ${p}`);
        continue;
      }
      return fail({ ...h, oi: i }, `expected ${label}, got '${output[i].line}'`);
    }
    if (i >= output.length) return fail({ ...h, oi: i }, `expected ${label}, but the output ended`);
    return i;
  };

  // Consumes output up to and including the next line that is not noise,
  // which must be of class want. Returns the hypothesis after it, or null.
  const expect = (h, want, test, label = want) => {
    const i = seek(h, want, label);
    if (i === null) return null;
    if (test) {
      const p = test(output[i]);
      if (p) return fail({ ...h, oi: i }, p);
    }
    return { ...h, oi: i + 1 };
  };

  const withState = (h, change) => ({ ...h, st: { ...h.st, ...change } });

  // A restart or a reset: the start position, nothing waiting for the end
  // of a search; an owed bestmove stays owed.
  const reset = h => withState(h, { key: START_KEY });

  // The problem with the final report line at b - 1 for the bestmove at b,
  // or null. from: the first line this reading has not explained yet.
  const finalProblem = (b, root, allowed, from) => {
    const bm = output[b].line;
    const p = bestmoveProblem(bm, root, allowed);
    if (p) return p;
    const parts = bm.split(' ');
    const before = b - 1 >= from ? output[b - 1].line : null;
    if (parts[1] === '(none)') {
      if (legalMoves(root).size === 0) {
        const want = isCheck(root) ? 'info depth 0 score mate 0' : 'info depth 0 score cp 0';
        return before === want ? null : `'${bm}' in ${root} without '${want}' right before it`;
      }
      return before !== null && cls[b - 1] === 'none_info' ? `'${before}' before '${bm}' while moves could be played` : null;
    }
    const m = before !== null ? before.match(FINAL) : null;
    if (!m) return `'${bm}' without its final info line right before it (got '${before ?? 'nothing new'}')`;
    const pv = m[4].split(' ');
    const lp = lineProblem(root, pv);
    if (lp) return `final line '${before}': ${lp}`;
    if (pv[0] !== parts[1]) return `the final line's PV starts with ${pv[0]}, the bestmove is ${parts[1]}`;
    const ponder = parts.length === 4 ? parts[3] : null;
    if ((pv[1] ?? null) !== ponder)
      return `ponder move ${ponder ?? '(none)'} but the final line goes on with ${pv[1] ?? 'nothing'}`;
    return null;
  };

  // Consumes a search's report: its PV lines while it runs, then the final
  // line and the bestmove.
  const report = (h, root, allowed, label, test) => {
    const i = seek(h, 'bestmove', label, isFinal);
    if (i === null) return null;
    const p = finalProblem(i, root, allowed, h.oi) ?? (test ? test(output[i]) : null);
    if (p) return fail({ ...h, oi: i }, `${p} (${label})`);
    return { ...h, oi: i + 1 };
  };

  // Passes over the PV lines of a search of root from oi on, up to its final
  // line or the first illegal one; returns the index after the last passed.
  const passPvs = (oi, root) => {
    for (let j = next[oi]; j < output.length && cls[j] === 'pv' && !isFinal(j); j = next[oi]) {
      if (lineProblem(root, pvMoves(output[j].line))) break;
      oi = j + 1;
    }
    return oi;
  };

  // What the engine does once a search has returned: a reset asked for
  // during it, then a Hash or Threads change that differs from the one in
  // force, as a restart.
  const afterSearch = h => {
    const st = h.st;
    let x = withState(h, { pendHash: 0, pendThreads: 0, pendReset: 0 });
    if (st.pendReset) x = reset(x);
    let restart = false;
    if (st.pendHash && st.pendHash !== st.hashMb) x = withState(x, { hashMb: st.pendHash }), restart = true;
    if (st.pendThreads && st.pendThreads !== st.threads) x = withState(x, { threads: st.pendThreads }), restart = true;
    return restart ? reset(x) : x;
  };

  // How long the engine may take to read a line and answer it.
  const answerLimit = c => heavyAt.some(t => t <= c.at && c.at - t < 60000) ? READY_LIMIT_AFTER_HEAVY_MS : READY_LIMIT_MS;

  // Ends the running search with its report; by: the command that ends it
  // at once, if any.
  const endSearch = (h, how, by = null) => {
    const s = h.st.search;
    const after = report(h, s.root, s.allowed, `the bestmove of go #${s.go} (ended by ${how})`, o => {
      if (s.kind === 'limited' && o.at - s.at > LIMITED_SEARCH_LIMIT_MS)
        return `the limited search of go #${s.go} took ${Math.round(o.at - s.at)} ms`;
      if (by && o.at - by.at > answerLimit(by)) return `the bestmove came ${Math.round(o.at - by.at)} ms after line ${by.index}`;
      return null;
    });
    if (!after) return [];
    return [afterSearch(withState(after, { search: null, printed: h.st.printed + 1 }))];
  };

  const printOwed = (h, how) => {
    const o = h.st.owed;
    const after = report(h, o.root, o.allowed, `the owed bestmove of go #${o.go} (due at ${how})`);
    return after ? [withState(after, { owed: null, printed: h.st.printed + 1 })] : [];
  };

  const note = (h, kind, test) => expect(h, 'note', o => {
    const m = o.line.match(NOTES[kind]);
    if (!m) return `expected the ${kind} option note, got '${o.line}'`;
    return test ? test(m) : null;
  }, `the ${kind} option note`);

  // A setoption line, its option words in order. A restart ends the line.
  const setoption = (h, c) => {
    const actions = setoptionActions(c.text);
    let x = h;
    if (!actions.length) x = note(x, 'unknown');
    let stop = false;
    for (const a of actions) {
      if (!x) return [];
      const st = x.st;
      if (a.name === 'Hash' || a.name === 'Threads') {
        if (a.value === null) continue;
        const v = parseDecimal(a.value);
        let n;
        if (a.name === 'Hash') {
          n = hashMbFor(a.value);
          if (v !== n) x = note(x, v < 1 || v > 1024 ? 'hashRange' : 'hashRounded', m => Number(m[1]) === n ? null : `Hash note says ${m[1]} MB, expected ${n}`);
        } else {
          n = Math.max(1, Math.min(MAX_PROCESSES, v));
          if (v !== n) x = note(x, 'threadsRange', m => Number(m[1]) === n ? null : `Threads note says ${m[1]}, expected ${n}`);
          else if (n > threadLimit) x = note(x, 'threadsMore', m => Number(m[1]) === n && Number(m[2]) === threadLimit ? null : `Threads note '${m[0]}', expected ${n} over ${threadLimit}`);
        }
        if (!x) return [];
        if (st.search) {
          const want = a.name === 'Hash' ? `Hash ${n} MB` : `Threads ${n}`;
          x = expect(x, 'deferred', o => o.line.includes(` ${want} takes`) ? null : `'${o.line}', expected the note for ${want}`,
            `the note that ${want} waits for the search (line ${c.index})`);
          if (!x) return [];
          x = withState(x, a.name === 'Hash' ? { pendHash: n } : { pendThreads: n });
          continue;
        }
        if (n === (a.name === 'Hash' ? st.hashMb : st.threads)) continue;
        return [reset(withState(x, a.name === 'Hash' ? { hashMb: n } : { threads: n }))];
      }
      if (a.name === 'MultiPV') {
        if (a.value === null) continue;
        const v = parseDecimal(a.value);
        const n = Math.max(1, Math.min(MAX_MULTIPV, v));
        if (v !== n) x = note(x, 'multipvRange', m => Number(m[1]) === n ? null : `MultiPV note says ${m[1]}, expected ${n}`);
        // A new line count ends a running search.
        stop = true;
        continue;
      }
      if (a.name === 'MoveOverhead') {
        if (a.value === null) continue;
        const v = parseDecimal(a.value);
        const n = Math.max(0, Math.min(5000, v));
        if (v !== n) x = note(x, 'overheadRange', m => Number(m[1]) === n ? null : `Move Overhead note says ${m[1]}, expected ${n}`);
        continue;
      }
      if (a.name === 'Clear') {
        if (!st.search) return [reset(x)];
        x = withState(x, { pendReset: 1 });
        stop = true;
        break;
      }
      if (a.name === 'UCI_Chess960') {
        // The streams never turn Chess960 on (the model knows standard
        // notation only); a value sent during a search waits for it.
        if (a.value === null) continue;
        if (a.value[0] === 't') throw new Error('the stream model has no Chess960 notation');
        if (st.search)
          x = expect(x, 'deferred', o => o.line.includes(' UCI_Chess960 takes') ? null : `'${o.line}', expected the note for UCI_Chess960`,
            `the note that UCI_Chess960 waits for the search (line ${c.index})`);
        continue;
      }
      if (a.name === 'PV') break;
    }
    if (!x) return [];
    return stop && x.st.search ? endSearch(x, `setoption (line ${c.index})`, c) : [x];
  };

  // perft, go perft and bench run as busy commands: their lines come one by
  // one while other commands may arrive.
  const startPerft = (h, depth) => {
    const key = h.st.key;
    const n = legalMoves(key).size;
    const busy = { kind: 'perft', key, depth, n, seen: [], sum: 0 };
    const x = withState(h, { busy });
    return n === 0 ? perftEnd(x, false) : [x];
  };

  // A finished perft prints a blank line and its total; a stopped one one
  // info string with the sum of the moves it listed, and no total.
  const perftEnd = (h, stopped) => {
    const b = h.st.busy;
    let x;
    if (stopped) {
      x = expect(h, 'perft_stopped', o => {
        const counted = Number(o.line.match(PERFT_STOPPED)[1]);
        return counted === b.sum ? null : `'${o.line}' after moves that sum to ${b.sum}`;
      }, 'the note that the perft was stopped');
    } else {
      x = expect(h, 'blank', null, 'the blank line that ends a perft');
      x = x && expect(x, 'nodes', o => {
        const total = Number(o.line.split(': ')[1]);
        if (total !== b.sum) return `perft total ${total} is not the sum ${b.sum} of the moves listed`;
        if (b.depth <= 3 && total !== perftCount(b.key, b.depth))
          return `perft ${b.depth} of ${b.key}: ${total}, expected ${perftCount(b.key, b.depth)}`;
        return null;
      });
    }
    return x ? [withState(x, { busy: null })] : [];
  };

  const startBench = h => withState(h, { busy: { kind: 'bench', done: 0, of: 0, sum: 0 } });

  const benchEnd = (h, stopped) => {
    const b = h.st.busy;
    if (stopped) {
      const x = expect(h, 'bench_stopped', o => {
        const [, counted, done, of] = o.line.match(BENCH_STOPPED).map(Number);
        if (counted !== b.sum || done !== b.done) return `'${o.line}' after ${b.done} positions of ${b.sum} nodes`;
        return b.of && of !== b.of ? `'${o.line}': the bench has ${b.of} positions` : null;
      }, 'the note that the bench was stopped');
      return x ? [reset(withState(x, { busy: null }))] : [];
    }
    let x = expect(h, 'nodes', o => {
      const total = Number(o.line.split(': ')[1]);
      return total === b.sum ? null : `bench total ${total} is not the sum ${b.sum} of its ${b.done} positions`;
    }, 'the node total of the bench');
    x = x && expect(x, 'bench_end', o => {
      const total = Number(o.line.split(' ')[0]);
      return total === b.sum ? null : `bench line '${o.line}' after ${b.sum} nodes`;
    });
    return x ? [reset(withState(x, { busy: null }))] : [];
  };

  // The busy command's own lines, one at a time, and its end.
  const busySteps = h => {
    const b = h.st.busy;
    const j = next[h.oi];
    const out = [];
    if (b.kind === 'perft') {
      if (b.seen.length < b.n && j < output.length && cls[j] === 'perft_move') {
        const [m, count] = output[j].line.split(': ');
        const legal = legalMoves(b.key);
        let p = null;
        if (!legal.has(m) || b.seen.includes(m)) p = `perft lists ${m}, not a legal move of ${b.key} or listed twice`;
        else if (b.depth <= 2 && Number(count) !== perftCount(play(b.key, m), b.depth - 1))
          p = `perft ${b.depth}: ${output[j].line} in ${b.key}, expected ${perftCount(play(b.key, m), b.depth - 1)}`;
        if (p) fail({ ...h, oi: j }, p);
        else out.push(withState({ ...h, oi: j + 1 }, { busy: { ...b, seen: [...b.seen, m], sum: b.sum + Number(count) } }));
      }
      if (b.seen.length === b.n) out.push(...perftEnd(h, false));
    } else {
      if (j < output.length && cls[j] === 'bench_position') {
        const m = output[j].line.match(/^Position (\d+)\/(\d+): .* nodes (\d+)$/);
        const at = Number(m[1]), of = Number(m[2]);
        if (at !== b.done + 1 || (b.of && of !== b.of) || at > of) fail({ ...h, oi: j }, `bench line '${output[j].line}' after ${b.done} positions`);
        else out.push(withState({ ...h, oi: j + 1 }, { busy: { ...b, done: at, of, sum: b.sum + Number(m[3]) } }));
      }
      if (b.of && b.done === b.of) out.push(...benchEnd(h, false));
    }
    return out;
  };

  // A stop read by the busy command's poll.
  const stopBusy = h => {
    const b = h.st.busy;
    if (b.kind === 'perft') {
      // The first poll comes after the first root move when no root move
      // goes deeper than the inner polls; after the last one none comes.
      if (b.depth <= 4 && b.seen.length === 0) return fail(h, `perft ${b.depth} ended before its first move`) ?? [];
      if (b.seen.length === b.n) return [];
      return perftEnd(h, true);
    }
    if (b.of && b.done === b.of) return [];
    return benchEnd(h, true);
  };

  // A line that arrives while a busy command runs. After a quit only isready
  // and stop still act; the end of input lets the command run to its end.
  const duringBusy = (h, c) => {
    if (c.eof) return [withState(h, { queue: h.st.quitQueued ? h.st.queue : [...h.st.queue, c.index - 1], inputEnded: true })];
    if (h.st.quitQueued && c.text !== 'isready' && c.text !== 'stop') return [h];
    switch (c.text) {
      case 'isready': {
        // A perft polls between root moves; a bench polls inside its
        // searches, but not while it sets up and restores the hash tables,
        // and a line sent then may be read by the next busy command.
        const limit = h.st.busy.kind === 'perft' ? answerLimit(c) : READY_LIMIT_AFTER_HEAVY_MS;
        const x = expect(h, 'readyok', o => o.at - c.at > limit
          ? `readyok ${Math.round(o.at - c.at)} ms after isready (line ${c.index}) during ${h.st.busy.kind}` : null);
        return x ? [x] : [];
      }
      case 'stop':
        return stopBusy(h);
      case 'quit':
        // Kept without taking room in the store: never dropped.
        return [withState(h, { queue: [...h.st.queue, c.index - 1], quitQueued: true })];
      default: {
        const bytes = c.text.length + 1;
        if (h.st.queueBytes + bytes > DEFERRED_STORE_BYTES) {
          const x = expect(h, 'dropped', null, `the note that line ${c.index} was dropped`);
          return x ? [x] : [];
        }
        return [withState(h, { queue: [...h.st.queue, c.index - 1], queueBytes: h.st.queueBytes + bytes })];
      }
    }
  };

  // Every reading after the engine executes command c (h already past it).
  const execute = (h1, c) => {
    const st = h1.st;
    const idle = !st.search;
    if (c.eof) {
      let outs = [h1];
      if (st.search) outs = endSearch(h1, 'end of input');
      else if (st.owed) outs = printOwed(h1, 'end of input');
      return outs.map(x => withState(x, { ended: true, owed: null }));
    }
    switch (commandOf(c.text)) {
      case 'isready': {
        // After a bench, a deep perft or a large Hash the answer may wait
        // for that work; it is then timed from the work's last line.
        const limit = answerLimit(c);
        const heavy = limit === READY_LIMIT_AFTER_HEAVY_MS;
        const from = heavy && h1.oi > 0 ? Math.max(c.at, output[h1.oi - 1].at) : c.at;
        const x = expect(h1, 'readyok', o =>
          o.at - from > limit ? `readyok ${Math.round(o.at - c.at)} ms after isready (line ${c.index})` : null);
        return x ? [x] : [];
      }
      case 'uci': {
        const x = expect(h1, 'uciok');
        if (!x) return [];
        return idle ? [reset(x)] : [x];
      }
      case 'ucinewgame':
        if (idle) return [reset(withState(h1, { owed: null }))];
        return endSearch(withState(h1, { pendReset: 1 }), `ucinewgame (line ${c.index})`, c);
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
        const note = goNote(c.text);
        if (note)
          starts = starts.map(x => expect(x, 'go_note', o => o.line === note ? null : `'${o.line}', expected '${note}'`,
            `the note of go line ${c.index}`)).filter(Boolean);
        const r = goRequest(c.text);
        const mayEnd = mayEndByItself(st.key, r.searchmoves);
        return starts.map(x => withState(x, {
          search: { go: c.index, kind: r.kind, root: st.key, ponder: r.ponder, clock: r.clock, allowed: r.searchmoves, at: c.at, mayEnd, startOi: x.oi },
          goes: x.st.goes + 1,
        }));
      }
      case 'goperft':
        return idle ? startPerft(h1, perftDepth(c.text, 2)) : [h1];
      case 'perft':
        return idle ? startPerft(h1, perftDepth(c.text, 1)) : [h1];
      case 'bench':
        return idle ? [startBench(h1)] : [h1];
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
        if (!idle) return endSearch(h1, `stop (line ${c.index})`, c);
        return st.owed ? printOwed(h1, `stop (line ${c.index})`) : [h1];
      case 'ponderhit': {
        if (idle) return st.owed ? printOwed(h1, `ponderhit (line ${c.index})`) : [h1];
        const s = st.search;
        const kind = s.ponder && s.clock ? 'limited' : s.kind === 'limited' ? 'limited' : 'mixed';
        return [withState(h1, { search: { ...s, kind } })];
      }
      case 'quit': {
        // The engine ends at once; a bestmove printed on the way is no fault,
        // nor are the PV lines it printed before it read the line.
        let outs = [h1];
        if (st.search) outs = [{ ...h1, oi: passPvs(h1.oi, st.search.root) }, ...endSearch(h1, 'quit')];
        else if (st.owed) outs = [h1, ...printOwed(h1, 'quit')];
        return outs.map(x => withState(x, { ended: true, search: null, owed: null }));
      }
      case 'setoption':
        return setoption(h1, c);
      default:
        return [h1];
    }
  };

  // Readings in which the running search ends before the next command.
  const endsByItself = h => {
    const s = h.st.search;
    if (!s) return [];
    const out = [];
    if (s.kind !== 'unlimited') {
      // A limited search must end by itself, so a failure of its report is
      // not one of a search that only might have.
      const was = weak;
      weak = s.kind !== 'limited';
      out.push(...endSearch(h, 'itself'));
      weak = was;
    }
    if (s.kind !== 'limited' && (s.mayEnd || reachedLastDepth(s.startOi, next[h.oi]))) {
      const owed = { go: s.go, root: s.root, allowed: s.allowed };
      // Its last PV lines come before its end, whenever they arrived.
      out.push(afterSearch(withState({ ...h, oi: passPvs(h.oi, s.root) }, { search: null, owed })));
    }
    return out;
  };

  const start = {
    ci: 0, oi: 0,
    st: {
      key: START_KEY, search: null, owed: null, pendHash: 0, pendThreads: 0, pendReset: 0, threads: threadLimit, hashMb: 64,
      ended: false, busy: null, queue: [], queueBytes: 0, quitQueued: false, inputEnded: false, goes: 0, printed: 0,
    },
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
    // Lines kept during a busy command run before anything read later.
    const queued = !h.st.busy && h.st.queue.length > 0;
    const c = queued ? commands[h.st.queue[0]] : h.ci < commands.length ? commands[h.ci] : null;
    // PV lines of the running search that came before the next command.
    let j = next[h.oi];
    let bad = null;
    while (h.st.search && j < output.length && cls[j] === 'pv' && !isFinal(j) && (!c || output[j].at < c.at)) {
      const p = lineProblem(h.st.search.root, pvMoves(output[j].line));
      if (p) { bad = `PV '${output[j].line}': ${p} (search of go #${h.st.search.go})`; break; }
      h.oi = j + 1;
      j = next[h.oi];
    }
    if (bad) { fail({ ...h, oi: j }, bad); continue; }
    weak = true;
    for (const x of endsByItself(h)) stack.push(x);
    if (h.st.busy) for (const x of busySteps(h)) stack.push(x);
    weak = false;
    if (!c) {
      if (!h.st.busy) fail(h, 'the commands ended without the end of input');
      continue;
    }
    if (queued) {
      const bytes = c.eof || c.text === 'quit' ? 0 : c.text.length + 1;
      for (const x of execute(withState(h, { queue: h.st.queue.slice(1), queueBytes: h.st.queueBytes - bytes }), c)) stack.push(x);
      continue;
    }
    // Output that arrived before the command was sent came before it.
    if (j < output.length && output[j].at < c.at) {
      fail(h, `'${output[j].line}' arrived before ${c.eof ? 'the end of input' : `line ${c.index} ('${shortText(c.text)}')`} was sent, and nothing before explains it`);
      continue;
    }
    const h1 = { ...h, ci: h.ci + 1 };
    for (const x of h.st.busy ? duringBusy(h1, c) : execute(h1, c)) stack.push(x);
  }
  const last = commands[best.ci - 1];
  const where = last ? ` (after line ${last.index}${last.eof ? ', the end of input' : `: '${shortText(last.text)}'`})` : '';
  return { ok: false, reason: best.reason + where, ci: best.ci, oi: best.oi, state: best.state, states };
}

export function shortText(text) {
  const t = text.length > 60 ? `${text.slice(0, 60)}... (${text.length} bytes)` : text;
  return t.replace(/[^\x20-\x7e]/g, c => `\\x${c.charCodeAt(0).toString(16).padStart(2, '0')}`);
}
