// What the engine makes of the bytes it is sent, as the README and the
// command reference describe it: how input splits into lines, which command a
// line is, which FENs and move lists are accepted, what a go line asks for.
// Text is handled as latin1 strings (one character per byte).

import { legalMoves, play, positionOf, START_KEY } from './chess_rules.mjs';

export const MAX_LINE = 65535;
const MAX_TOKENS = 1024;

// Splits the bytes sent into the lines the engine executes: a line feed ends a
// line, one carriage return before it is dropped, a line longer than 65535
// bytes is dropped whole, a NUL ends the text of a line, and a last line
// without a line feed is never executed. Returns [{ text, end }] where end is
// the offset just past the line feed.
export function splitLines(bytes) {
  const lines = [];
  let start = 0;
  for (;;) {
    const lf = bytes.indexOf('\n', start);
    if (lf < 0) break;
    let text = bytes.slice(start, lf);
    if (text.endsWith('\r')) text = text.slice(0, -1);
    if (text.length <= MAX_LINE) {
      const nul = text.indexOf('\0');
      lines.push({ text: nul >= 0 ? text.slice(0, nul) : text, end: lf + 1 });
    }
    start = lf + 1;
  }
  return lines;
}

const isBlank = c => c === ' ' || c === '\t';

export function tokens(line) {
  const out = [];
  let i = 0;
  while (i < line.length && out.length < MAX_TOKENS) {
    while (i < line.length && isBlank(line[i])) ++i;
    if (i >= line.length) break;
    const begin = i;
    while (i < line.length && !isBlank(line[i])) ++i;
    out.push({ text: line.slice(begin, i), start: begin });
  }
  return out;
}

// Leading sign and digits; no digits read 0; saturates beyond 10^15.
export function parseDecimal(text) {
  let i = 0, negative = false;
  if (text[0] === '-' || text[0] === '+') negative = text[i++] === '-';
  let v = 0;
  const LIMIT = 1e15;
  while (i < text.length && text[i] >= '0' && text[i] <= '9') {
    if (v < LIMIT) v = v * 10 + (text.charCodeAt(i) - 48);
    ++i;
  }
  if (v > LIMIT) v = LIMIT;
  return negative ? -v : v;
}

// The command a line is, as the dispatcher tells them apart: whole-line words,
// begins-with words, and the developer commands by their first token.
export function commandOf(line) {
  for (const w of ['uci', 'ucinewgame', 'isready', 'stop', 'ponderhit', 'quit', 'epd'])
    if (line === w) return w;
  if (line.startsWith('position')) return 'position';
  if (line.startsWith('go')) {
    const t = tokens(line);
    return t.length >= 2 && t[0].text === 'go' && t[1].text === 'perft' ? 'goperft' : 'go';
  }
  if (line.startsWith('setoption')) return 'setoption';
  const t = tokens(line);
  if (t.length && t[0].text === 'bench') return 'bench';
  if (t.length && t[0].text === 'perft') return 'perft';
  if (t.length === 1 && t[0].text === 'eval') return 'eval';
  return 'ignored';
}

export function perftDepth(line, at) {
  const t = tokens(line);
  let d = at < t.length ? parseDecimal(t[at].text) : 1;
  return Math.max(1, Math.min(10, d));
}

export function isMoveSyntax(text) {
  if (text.length !== 4 && text.length !== 5) return false;
  for (let i = 0; i < 4; i += 2)
    if (text[i] < 'a' || text[i] > 'h' || text[i + 1] < '1' || text[i + 1] > '8') return false;
  return text.length === 4 || 'qrbn'.includes(text[4]);
}

// Blank-separated fields of text.
function fields(text) {
  return text.split(/[ \t]+/).filter(f => f.length);
}

const PIECES = 'PNBRQKpnbrqk';

// The FEN check of the position command. Returns { why } for a refused text,
// else { key }: the position the engine sets up, with the castling rights
// whose king or rook is missing dropped and an en passant square on the wrong
// rank (or without a pawn that could take there) dropped.
export function checkFen(text) {
  const f = fields(text);
  if (!f.length) return { why: 'no piece placement' };
  const board = new Array(64).fill('');
  let rank = 7, file = 0;
  for (const c of f[0]) {
    if (c === '/') {
      if (file !== 8 || rank === 0) return { why: 'the placement does not have eight ranks of eight squares' };
      --rank;
      file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c.charCodeAt(0) - 48;
      if (file > 8) return { why: 'a rank has more than eight squares' };
    } else {
      if (!PIECES.includes(c)) return { why: 'unknown piece letter' };
      if (file >= 8) return { why: 'a rank has more than eight squares' };
      board[rank * 8 + file] = c;
      ++file;
    }
  }
  if (rank !== 0 || file !== 8) return { why: 'the placement does not have eight ranks of eight squares' };
  if (f.length < 2) return { why: 'no side to move' };
  if (f[1] !== 'w' && f[1] !== 'b') return { why: 'the side to move is not w or b' };
  const us = f[1];
  let rights = '';
  let ep = null;
  if (f.length >= 3) {
    if (f[2] !== '-') {
      for (const c of f[2]) if (!'KkQq'.includes(c)) return { why: 'castling rights other than K, Q, k, q' };
      rights = f[2];
    }
    if (f.length >= 4 && f[3] !== '-') {
      const e = f[3];
      if (e.length !== 2 || e[0] < 'a' || e[0] > 'h' || e[1] < '1' || e[1] > '8')
        return { why: 'the en passant field is not a square' };
      if (e[1] === (us === 'w' ? '6' : '3')) ep = e;
    }
  }
  const count = { w: [0, 0, 0], b: [0, 0, 0] };   // kings, pieces, pawns
  for (let s = 0; s < 64; ++s) {
    const c = board[s];
    if (!c) continue;
    const side = c === c.toUpperCase() ? 'w' : 'b';
    ++count[side][1];
    if (c.toLowerCase() === 'k') ++count[side][0];
    if (c.toLowerCase() === 'p') {
      ++count[side][2];
      if (s >> 3 === 0 || s >> 3 === 7) return { why: 'a pawn stands on the first or last rank' };
    }
  }
  if (count.w[0] !== 1 || count.b[0] !== 1) return { why: 'each side needs exactly one king' };
  if (count.w[1] > 16 || count.b[1] > 16) return { why: 'more than 16 pieces for one side' };
  if (count.w[2] > 8 || count.b[2] > 8) return { why: 'more than 8 pawns for one side' };

  let castling = '';
  if (rights.includes('K') && board[4] === 'K' && board[7] === 'R') castling += 'K';
  if (rights.includes('Q') && board[4] === 'K' && board[0] === 'R') castling += 'Q';
  if (rights.includes('k') && board[60] === 'k' && board[63] === 'r') castling += 'k';
  if (rights.includes('q') && board[60] === 'k' && board[56] === 'r') castling += 'q';
  const placement = [];
  for (let r = 7; r >= 0; --r) {
    let row = '', empty = 0;
    for (let c = 0; c < 8; ++c) {
      const p = board[r * 8 + c];
      if (!p) { ++empty; continue; }
      if (empty) row += empty;
      empty = 0;
      row += p;
    }
    if (empty) row += empty;
    placement.push(row);
  }
  const probe = positionOf(`${placement.join('/')} ${us} ${castling || '-'} -`);
  if (!probe) return { why: 'the side not to move is in check' };
  // The engine keeps an en passant square only with a pawn to take there.
  let key = `${placement.join('/')} ${us} ${castling || '-'} ${ep || '-'}`;
  if (ep && !positionOf(key)) key = `${placement.join('/')} ${us} ${castling || '-'} -`;
  return { key: canonicalKey(key) };
}

function canonicalKey(key) {
  // Legal moves decide; the library drops an en passant square nobody can use.
  const pos = positionOf(key);
  const setup = pos.toSetup();
  const ep = setup.epSquare === undefined ? '-' : 'abcdefgh'[setup.epSquare & 7] + (1 + (setup.epSquare >> 3));
  const parts = key.split(' ');
  return `${parts[0]} ${parts[1]} ${parts[2]} ${ep}`;
}

// The position command from the key the engine holds: returns { key, info }
// where info is null, { refused: why } or { cut: shown } (the echo of the
// first token that is not a legal move).
export function positionCommand(line, key) {
  const fenAt = line.indexOf('fen ');
  const movesAt = line.indexOf('moves ');
  let k = START_KEY;
  if (fenAt >= 0) {
    const textAt = fenAt + 4;
    const end = movesAt >= 0 && movesAt > textAt ? movesAt : line.length;
    const r = checkFen(line.slice(textAt, end));
    if (r.why) return { key, info: { refused: r.why } };
    k = r.key;
  }
  if (movesAt < 0) return { key: k, info: null };
  for (const token of fields(line.slice(movesAt + 6))) {
    if (!isMoveSyntax(token) || !legalMoves(k).has(token)) {
      let shown = '';
      for (const c of token.slice(0, 16)) shown += c.charCodeAt(0) >= 32 && c.charCodeAt(0) < 127 ? c : '?';
      return { key: k, info: { cut: shown } };
    }
    k = play(k, token);
  }
  return { key: k, info: null };
}

const LIMIT_WORDS = ['wtime', 'btime', 'movetime', 'depth', 'nodes', 'mate'];
const CLOCK_EXTRAS = ['winc', 'binc', 'movestogo'];

// What a go line asks for, read as the engine reads it: tokens in order,
// a keyword without a number after it ignored, searchmoves followed by
// move-shaped tokens. Returns
//   kind: 'limited' (ends by itself), 'unlimited' (waits for stop or
//         ponderhit) or 'mixed' (a combination whose ending the reference
//         leaves open),
//   ponder, clock (a clock or move time was given),
//   searchmoves: null or the listed texts.
export function goRequest(line) {
  const t = tokens(line).map(x => x.text);
  const given = new Set();
  let ponder = false, infinite = false, searchmoves = null;
  const isNumber = s => /^[-+]?[0-9]/.test(s);
  for (let i = 1; i < t.length; ++i) {
    if (t[i] === 'searchmoves') {
      if (!searchmoves) searchmoves = [];
      while (i + 1 < t.length && isMoveSyntax(t[i + 1])) searchmoves.push(t[++i]);
      continue;
    }
    if (t[i] === 'infinite') { infinite = true; continue; }
    if (t[i] === 'ponder') { ponder = true; continue; }
    if (i + 1 >= t.length || !isNumber(t[i + 1])) continue;
    if (LIMIT_WORDS.includes(t[i]) || CLOCK_EXTRAS.includes(t[i])) {
      given.add(t[i]);
      ++i;
    }
  }
  const limit = LIMIT_WORDS.some(w => given.has(w));
  const extras = CLOCK_EXTRAS.some(w => given.has(w));
  let kind;
  if (limit && !ponder && !infinite) kind = 'limited';
  else if (!limit && !extras) kind = 'unlimited';
  else kind = 'mixed';
  const clock = given.has('wtime') || given.has('btime') || given.has('movetime');
  return { kind, ponder, clock, searchmoves };
}

// The info string a go line is answered with before its search, or null:
// its unknown words (a number after one goes with it) and its keywords
// without a number, each echoed printable and cut to 39 characters, joined
// by "; " within 511 bytes, after which " ..." ends the text.
const NUMBER_WORDS = ['wtime', 'btime', 'winc', 'binc', 'movestogo', 'movetime', 'depth', 'nodes', 'mate'];
const GO_WORDS = [...NUMBER_WORDS, 'searchmoves', 'infinite', 'ponder'];
const NOTE_ROOM = 512;

export function goNote(line) {
  const t = tokens(line).map(x => x.text);
  const isNumber = s => /^[-+]?[0-9]/.test(s);
  const shown = s => [...s.slice(0, 39)].map(c => (c >= ' ' && c < '\x7f' ? c : '?')).join('');
  let text = '', full = false;
  const add = part => {
    if (full) return;
    const need = part.length + (text ? 2 : 0);
    if (need + 5 > NOTE_ROOM - text.length) {
      text += ' ...';
      full = true;
    } else {
      text += (text ? '; ' : '') + part;
    }
  };
  for (let i = 1; i < t.length; ++i) {
    if (t[i] === 'searchmoves') {
      while (i + 1 < t.length && isMoveSyntax(t[i + 1])) ++i;
      continue;
    }
    if (t[i] === 'infinite' || t[i] === 'ponder') continue;
    const numbered = i + 1 < t.length && isNumber(t[i + 1]);
    if (!NUMBER_WORDS.includes(t[i])) {
      add(`unknown word ${shown(t[i])} ignored`);
      if (numbered) ++i;
    } else if (!numbered) {
      const value = i + 1 < t.length && !GO_WORDS.includes(t[i + 1]);
      add(value ? `${shown(t[i])} ignored: ${shown(t[i + 1])} is not a number` : `${shown(t[i])} ignored: no number follows`);
      if (value) ++i;
    } else {
      ++i;
    }
  }
  return text ? `info string go: ${text}` : null;
}

// The option words of a setoption line in the order the engine scans them,
// with the value text: [{ name: 'Hash'|'Threads'|'MoveOverhead'|'MultiPV'
// |'Ponder'|'Clear'|'UCI_Chess960'|'CPUTime'|'PV', value }]. Only the words
// before the first "value" can name an option; a word names the first option
// it begins with, in any letter case, except Move Overhead, which is the two
// words "Move" and "Overhead" exactly (in any letter case). The scan of Clear
// and PV ends the line. No action at all means the line named no option the
// engine knows.
const OPTION_WORDS = ['Hash', 'Threads', 'MultiPV', 'Ponder', 'Clear', 'UCI_Chess960', 'CPUTime', 'PV'];

export function setoptionActions(line) {
  const t = tokens(line);
  let value = null;
  let nameEnd = t.length;
  for (let i = 1; i < t.length; ++i)
    if (t[i].text === 'value') {
      value = i + 1 < t.length ? line.slice(t[i + 1].start) : '';
      nameEnd = i;
      break;
    }
  const actions = [];
  for (let i = 1; i < nameEnd; ++i) {
    const w = t[i].text.toLowerCase();
    if (w === 'move' && i + 1 < nameEnd && t[i + 1].text.toLowerCase() === 'overhead') {
      actions.push({ name: 'MoveOverhead', value });
      ++i;
      continue;
    }
    const name = OPTION_WORDS.find(n => w.startsWith(n.toLowerCase()));
    if (!name) continue;
    actions.push({ name, value });
    if (name === 'Clear' || name === 'PV') break;
  }
  return actions;
}

export function hashMbFor(value) {
  const mb = Math.max(1, Math.min(1024, parseDecimal(value)));
  let p = 1;
  while (p * 2 <= mb) p *= 2;
  return p;
}
