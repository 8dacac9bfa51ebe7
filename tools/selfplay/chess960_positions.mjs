// The 960 start positions of Chess960 by their standard numbers (0..959,
// 518 being the standard start), as FENs with the castling field in
// Shredder-FEN (the rook files, HAha) or X-FEN (KQkq).
//
//   node chess960_positions.mjs [--format shredder|xfen] [--numbers] [--out FILE] [N ...]
//
// Without N every position 0..959 in order, one FEN a line; --numbers puts
// the number and a blank before each FEN. Also imported by the perft check
// and usable as an opening file for selfplay.mjs --variant chess960.

import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

// Knight placements on the five squares left after bishops and queen.
const KNIGHT_PAIRS = [[0, 1], [0, 2], [0, 3], [0, 4], [1, 2], [1, 3], [1, 4], [2, 3], [2, 4], [3, 4]];

// The back rank of position n as eight upper-case letters, a-file first:
// n mod 4 puts the light-squared bishop on b, d, f or h, the next digit in
// base 4 the dark-squared one on a, c, e or g, the next in base 6 the queen
// on that free square, the rest (0..9) the two knights; the three squares
// left take rook, king and rook.
export function backRank(n) {
  if (!Number.isInteger(n) || n < 0 || n > 959) throw new Error(`no Chess960 position ${n}`);
  const rank = Array(8).fill(null);
  rank[2 * (n % 4) + 1] = 'B';
  n = Math.floor(n / 4);
  rank[2 * (n % 4)] = 'B';
  n = Math.floor(n / 4);
  const free = () => rank.map((p, i) => (p ? -1 : i)).filter(i => i >= 0);
  rank[free()[n % 6]] = 'Q';
  n = Math.floor(n / 6);
  const [a, b] = KNIGHT_PAIRS[n];
  const left = free();
  rank[left[a]] = 'N';
  rank[left[b]] = 'N';
  const [r1, k, r2] = free();
  rank[r1] = 'R';
  rank[k] = 'K';
  rank[r2] = 'R';
  return rank.join('');
}

// The FEN of position n.
export function startFen(n, format = 'shredder') {
  const rank = backRank(n);
  const rooks = [...rank].map((p, i) => (p === 'R' ? 'ABCDEFGH'[i] : '')).filter(Boolean);
  const castling = format === 'xfen' ? 'KQkq' : rooks[1] + rooks[0] + (rooks[1] + rooks[0]).toLowerCase();
  return `${rank.toLowerCase()}/pppppppp/8/8/8/8/PPPPPPPP/${rank} w ${castling} - 0 1`;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  let format = 'shredder', out = '', numbered = false;
  const numbers = [];
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--format') format = args[++i];
    else if (args[i] === '--out') out = args[++i];
    else if (args[i] === '--numbers') numbered = true;
    else numbers.push(Number(args[i]));
  }
  if (format !== 'shredder' && format !== 'xfen') {
    console.error('usage: node chess960_positions.mjs [--format shredder|xfen] [--numbers] [--out FILE] [N ...]');
    process.exit(2);
  }
  const list = numbers.length ? numbers : Array.from({ length: 960 }, (_, i) => i);
  const text = list.map(n => (numbered ? `${n} ` : '') + startFen(n, format)).join('\n') + '\n';
  if (out) writeFileSync(out, text);
  else process.stdout.write(text);
}
