// Chess rules for the checker, from an independent library: legal moves in
// the engine's notation (castling as the king's two-square move, promotions
// with their letter), playing moves, perft counts. Positions are keyed by the
// first four FEN fields; the library objects are cached per key.

import { Chess } from 'chessops/chess';
import { parseFen, makeFen } from 'chessops/fen';
import { makeSquare } from 'chessops/util';
import { perft as libraryPerft } from 'chessops/debug';

export const START_KEY = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -';

const cache = new Map();
const CACHE_LIMIT = 50000;

// Adds a position to the cache, dropping the oldest one beyond the limit.
function remember(key, entry) {
  cache.set(key, entry);
  if (cache.size > CACHE_LIMIT) cache.delete(cache.keys().next().value);
}

function keyOf(pos) {
  return makeFen(pos.toSetup()).split(' ').slice(0, 4).join(' ');
}

// The library position for a key, or null when the library refuses it.
export function positionOf(key) {
  let entry = cache.get(key);
  if (entry) return entry.pos;
  const setup = parseFen(`${key} 0 1`);
  if (setup.isErr) return null;
  const pos = Chess.fromSetup(setup.unwrap());
  if (pos.isErr) return null;
  entry = { pos: pos.unwrap(), legal: null };
  remember(key, entry);
  return entry.pos;
}

// Map from engine move text to the library's move, for every legal move.
export function legalMoves(key) {
  positionOf(key);
  const entry = cache.get(key);
  if (!entry) return new Map();
  if (entry.legal) return entry.legal;
  const pos = entry.pos;
  const legal = new Map();
  for (const [from, dests] of pos.allDests()) {
    const piece = pos.board.get(from);
    for (const to of dests) {
      const target = pos.board.get(to);
      if (piece.role === 'king' && target && target.color === piece.color && target.role === 'rook') {
        // Castling: the library names the rook's square, the engine the king's.
        const kingTo = (from & ~7) + (to > from ? 6 : 2);
        legal.set(makeSquare(from) + makeSquare(kingTo), { from, to });
      } else if (piece.role === 'pawn' && (to >> 3 === 0 || to >> 3 === 7)) {
        for (const [letter, role] of [['q', 'queen'], ['r', 'rook'], ['b', 'bishop'], ['n', 'knight']])
          legal.set(makeSquare(from) + makeSquare(to) + letter, { from, to, promotion: role });
      } else {
        legal.set(makeSquare(from) + makeSquare(to), { from, to });
      }
    }
  }
  entry.legal = legal;
  return legal;
}

// The legal moves the engine's move generators produce, and so the only
// ones its search can play: rook and bishop promotions never, a knight
// promotion only when the knight gives check from the promotion square.
export function searchedMoves(key) {
  const placement = key.split(' ')[0];
  const them = key.split(' ')[1] === 'w' ? 'k' : 'K';
  let king = null;
  placement.split('/').forEach((row, r) => {
    let file = 0;
    for (const c of row) {
      if (c >= '1' && c <= '8') file += Number(c);
      else { if (c === them) king = [file, 7 - r]; ++file; }
    }
  });
  return [...legalMoves(key).keys()].filter(m => {
    if (m.length < 5 || m[4] === 'q') return true;
    if (m[4] !== 'n' || !king) return false;
    const dx = Math.abs(m.charCodeAt(2) - 97 - king[0]), dy = Math.abs(Number(m[3]) - 1 - king[1]);
    return dx * dy === 2;
  });
}

// The key after the engine-notation move text, which must be legal.
export function play(key, text) {
  const pos = positionOf(key).clone();
  pos.play(legalMoves(key).get(text));
  const next = keyOf(pos);
  if (!cache.has(next)) remember(next, { pos, legal: null });
  return next;
}

// Checks a line of moves from key; returns null or the reason it fails.
export function lineProblem(key, moves) {
  let k = key;
  for (const m of moves) {
    if (!legalMoves(k).has(m)) return `${m} is not legal in ${k}`;
    k = play(k, m);
  }
  return null;
}

// Counts are asked for again by every reading of the same output line.
const perftCache = new Map();

export function perftCount(key, depth) {
  if (depth <= 0) return 1;
  const k = `${depth} ${key}`;
  let n = perftCache.get(k);
  if (n === undefined) {
    n = libraryPerft(positionOf(key), depth, false);
    if (perftCache.size > 20000) perftCache.clear();
    perftCache.set(k, n);
  }
  return n;
}

// A random legal continuation of n plies (fewer when the game ends).
export function randomLine(key, n, rng) {
  const moves = [];
  let k = key;
  for (let i = 0; i < n; ++i) {
    const legal = [...legalMoves(k).keys()];
    if (!legal.length) break;
    const m = legal[rng.int(legal.length)];
    moves.push(m);
    k = play(k, m);
  }
  return { moves, key: k };
}
