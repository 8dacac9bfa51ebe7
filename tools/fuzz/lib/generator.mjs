// Seeded random command streams: valid and broken commands, some sent while
// a search runs and some while the engine is idle. A stream is a list of
// steps { data, wait }: the bytes written at once and the pause after them.

import { legalMoves, randomLine, START_KEY } from './chess_rules.mjs';
import { checkFen, MAX_LINE } from './engine_rules.mjs';

export function rngFor(seed, stream) {
  // mulberry32 over a mix of the seed and the stream number
  let a = (Math.imul(seed >>> 0, 0x9e3779b1) ^ Math.imul(stream + 1, 0x85ebca6b)) >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: n => Math.floor(next() * n),
    range: (lo, hi) => lo + Math.floor(next() * (hi - lo + 1)),
    chance: p => next() < p,
    pick: list => list[Math.floor(next() * list.length)],
  };
}

// Positions to start from: ordinary, tactical, few or no legal moves, mates
// in one, promotions, en passant and castling available.
const FENS = [
  'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1',
  'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3',
  'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1',
  '8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1',
  'r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1',
  'rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8',
  '7k/5Q2/6K1/8/8/8/8/8 b - - 0 1',          // stalemate
  '7k/6Q1/6K1/8/8/8/8/8 b - - 0 1',          // checkmate
  '6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1',       // mate in one
  'k7/8/1K6/8/8/8/8/7R w - - 0 1',           // mate in one
  '8/P7/8/8/8/8/8/k6K w - - 0 1',            // promotion
  '8/8/8/3pP3/8/8/8/k6K w - d6 0 2',         // en passant
  'r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1',    // castling both ways
  '4k3/8/8/8/8/8/8/4K2R w K - 0 1',
  'K7/8/8/8/8/8/6q1/7k w - - 0 1',           // one legal move
  '8/8/8/8/8/8/1k6/K7 w - - 0 1',            // kings alone
  '8/8/4k3/8/2p5/8/B2K4/8 b - - 0 1',
  'r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 0 7',
];

const BAD_TOKENS = ['e2e5', 'a1a1', 'e7e8', 'e1h1', 'e2e4q', 'zz', 'E2E4', 'e9e1', 'e2', 'e2e4e5', '0000', 'null',
  'moves', 'fen', '\u00ff\u00fe', 'h7h8k', 'a2a3\u0001', 'g1f3\r'];

// Broken or odd FEN texts, most of which the engine must refuse.
function oddFen(rng) {
  const base = rng.pick(FENS).split(' ');
  const ranks = base[0].split('/');
  const variants = [
    () => ranks.slice(0, 7).join('/') + ' ' + base.slice(1).join(' '),                  // seven ranks
    () => [...ranks, '8'].join('/') + ' w - -',                                          // nine ranks
    () => ranks.map((r, i) => (i === 3 ? r + '1' : r)).join('/') + ' w - -',             // nine squares
    () => ranks.map((r, i) => (i === 3 ? '7' : r)).join('/') + ' w - -',                 // seven squares (maybe)
    () => base[0].replace(/K/, 'X') + ' w - -',                                          // unknown letter
    () => base[0].replace(/K/, '1') + ' w - -',                                          // no white king
    () => '4k3/8/8/8/8/8/8/K3K3 w - - 0 1',                                              // two kings
    () => 'P3k3/8/8/8/8/8/8/4K3 w - - 0 1',                                              // pawn on the last rank
    () => '4k3/8/8/8/8/8/8/p3K3 b - - 0 1',
    () => 'qqqqkqqq/qqqqqqqq/qqqqqqqq/8/8/8/8/4K3 w - - 0 1',                           // 23 black pieces
    () => '4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1',                                       // nine pawns
    () => '4k3/8/8/8/8/8/8/4K2r w - - 0 1',                                              // black in check, white to move: fine
    () => '4k3/8/8/8/8/8/8/4K2r b - - 0 1',                                              // white (not to move) in check
    () => base[0] + ' x - -',
    () => base[0],                                                                        // no side to move
    () => base[0] + ' w KQkqX -',
    () => base[0] + ' w KQkq e9',
    () => base[0] + ' w KQkq e3',                                                        // wrong rank: dropped
    () => base[0] + ' b KQkq e3',
    () => base[0] + ' w',                                                                // side only
    () => '',
    () => '   ',
    () => base[0] + '/' + ' w - -',
    () => 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1',
    () => '4k3/8/8/8/8/8/8/R3K3 w KQkq - 0 1',                                           // rights without rooks: dropped
    () => base.join('\t'),
    () => base.join('  ') + '  ',
    () => '8/8/8/8/8/8/8/8 w - - 0 1',
    () => '9/8/8/8/8/8/8/8 w - - 0 1',
    () => '44/8/8/8/8/8/8/k6K w - - 0 1',
    () => '\u0000' + base.join(' '),
    () => 'k7/8/8/8/8/8/8/7K w - - 0 1'.repeat(2),
    () => 'x'.repeat(rng.range(100, 300)) + ' w - -',
  ];
  return rng.pick(variants)();
}

// A moves list from key: legal moves, maybe with a bad token somewhere.
function movesList(rng, key, n) {
  const { moves, key: end } = randomLine(key, n, rng);
  let list = moves.slice();
  let cut = false;
  if (rng.chance(0.25)) {
    const at = rng.int(list.length + 1);
    list.splice(at, 0, rng.pick(BAD_TOKENS));
    cut = true;
  }
  const sep = () => (rng.chance(0.9) ? ' ' : rng.pick(['  ', '\t', ' \t ']));
  return { text: list.map(m => m + sep()).join('').trimEnd() + (rng.chance(0.1) ? ' ' : ''), key: cut ? null : end };
}

export function generateStream(seed, stream, opts = {}) {
  const rng = rngFor(seed, stream);
  const steps = [];
  const threads = opts.threads || [1, 2];
  let key = START_KEY;   // the position the generator believes the engine holds
  let crlf = rng.chance(0.3) ? 0.3 : 0.02;

  const wait = () => (rng.chance(0.6) ? 0 : rng.chance(0.6) ? rng.range(1, 10) : rng.range(10, 120));
  const send = (line, pause = wait()) => {
    const end = rng.chance(crlf) ? '\r\n' : '\n';
    if (rng.chance(0.04) && line.length > 2) {
      // A line in two writes with a pause between.
      const at = rng.range(1, line.length - 1);
      steps.push({ data: line.slice(0, at), wait: rng.range(1, 30) });
      steps.push({ data: line.slice(at) + end, wait: pause });
    } else {
      steps.push({ data: line + end, wait: pause });
    }
  };

  const position = () => {
    if (rng.chance(0.2)) {
      const text = oddFen(rng);
      send(`position fen ${text}`);
      const r = checkFen(text);
      if (r.key) key = r.key;
      return;
    }
    const useFen = rng.chance(0.5);
    let from = START_KEY;
    let head = 'position startpos';
    if (useFen) {
      const fen = rng.pick(FENS);
      from = checkFen(fen).key;
      head = `position fen ${fen}`;
    }
    const n = rng.chance(0.3) ? 0 : rng.range(1, 40);
    if (n === 0 && rng.chance(0.5)) {
      send(head);
      key = from;
      return;
    }
    const m = movesList(rng, from, n);
    send(`${head} moves ${m.text}`);
    if (m.key) key = m.key;
  };

  const limitedGo = () => {
    const variants = [
      () => `go movetime ${rng.range(1, 60)}`,
      () => `go depth ${rng.range(1, 5)}`,
      () => `go nodes ${rng.range(1, 20000)}`,
      () => `go wtime ${rng.range(20, 3000)} btime ${rng.range(20, 3000)} winc ${rng.range(0, 50)} binc ${rng.range(0, 50)}`,
      () => `go wtime ${rng.range(20, 2000)} btime ${rng.range(20, 2000)} movestogo ${rng.range(1, 40)}`,
      () => `go mate ${rng.range(1, 3)}`,
      () => `go depth ${rng.range(1, 4)} searchmoves ${pickMoves(rng.range(1, 3))}`,
      () => `go movetime ${rng.range(1, 40)} searchmoves ${pickMoves(rng.range(1, 4))}`,
      () => `go depth -${rng.range(0, 5)}`,
      () => `go nodes 0`,
      () => `go movetime 0`,
      // Depths beyond the cap, bounded by a move time so that the search stays short.
      () => `go depth ${rng.pick(['64', '99', '2147483648', '99999999999999999999'])} movetime ${rng.range(1, 40)}`,
      () => `go wtime -100 btime -100`,
      () => `go depth 3 wtime 100 btime 100`,
      () => `go movetime ${rng.range(1, 30)} depth ${rng.range(1, 8)} nodes ${rng.range(100, 50000)}`,
      // Words go does not know and values that are not numbers, named in a note.
      () => `go ${rng.pick(['movetim', 'wibble', 'Depth', '\u00ff\u0001', 'x'.repeat(50)])} ${rng.range(1, 1000)} depth ${rng.range(1, 4)}`,
      () => `go depth ${rng.pick(['x', '', '-', 'zz9'])} movetime ${rng.range(1, 40)} ${rng.pick(['', 'nodes', 'zz', '7'])}`,
    ];
    send(rng.pick(variants)());
  };

  const pickMoves = n => {
    const legal = [...legalMoves(key).keys()];
    const out = [];
    for (let i = 0; i < n; ++i) out.push(legal.length && rng.chance(0.85) ? rng.pick(legal) : rng.pick(BAD_TOKENS.slice(0, 6)));
    return out.join(' ');
  };

  // A command that may arrive during a search.
  const midSearch = () => {
    const r = rng.next();
    if (r < 0.25) send('isready');
    else if (r < 0.35) position();
    else if (r < 0.45) (rng.chance(0.5) ? limitedGo : unlimitedGoLine)();
    else if (r < 0.6) setoption();
    else if (r < 0.7) garbage();
    else if (r < 0.8) developer();
    else if (r < 0.85) send(rng.pick(['uci', 'ucinewgame']));
    else send(rng.pick(['eval', 'perft 1', 'bench 1', 'epd']));
  };

  const unlimitedGoLine = () => {
    send(rng.pick([
      'go infinite', 'go', 'go ponder', `go ponder wtime ${rng.range(100, 3000)} btime ${rng.range(100, 3000)}`,
      `go infinite searchmoves ${pickMoves(rng.range(1, 3))}`, 'go infinite infinite', 'go searchmoves',
      `go ponder movetime ${rng.range(10, 200)}`, `go infinite depth ${rng.range(1, 4)}`,
    ]), rng.range(0, 80));
  };

  const unlimitedGo = () => {
    unlimitedGoLine();
    const n = rng.range(0, 4);
    for (let i = 0; i < n; ++i) midSearch();
    if (rng.chance(0.9)) send(rng.pick(['stop', 'stop', 'stop', 'ponderhit']), rng.range(0, 60));
    if (rng.chance(0.3)) send('stop', rng.range(0, 30));
  };

  const setoption = () => {
    const odd = ['', '0', '-1', '99999999999999999999', 'abc', '1e3', '+7', ' 12', '\t3', '007', '2147483648'];
    const variants = [
      () => `setoption name Hash value ${rng.chance(0.8) ? rng.pick([1, 2, 4, 8, 16, 32, 64, 100, 128]) : rng.pick([...odd, 1024, 5000, 256])}`,
      () => `setoption name Threads value ${rng.chance(0.8) ? rng.pick(threads) : rng.pick(odd)}`,
      () => `setoption name MultiPV value ${rng.pick([1, 2, 3, 5, 0, -1, 64, 65, 99999])}`,
      () => `setoption name Ponder value ${rng.pick(['true', 'false', 'TRUE', 'yes', ''])}`,
      () => 'setoption name Clear Hash',
      () => `setoption name PV Hash value ${rng.pick(['true', 'false'])}`,
      () => `setoption name CPUTime value ${rng.pick(['true', 'false'])}`,
      () => `setoption name Move Overhead value ${rng.chance(0.7) ? rng.pick([0, 0, 10, 100, 1000, 5000]) : rng.pick([...odd, 5001])}`,
      () => `setoption name UCI_Chess960 value ${rng.pick(['false', 'FALSE', ...odd])}`,
      () => `setoption name ${rng.pick(['Foo', 'UCI_Elo', 'Style', 'Contempt', 'SyzygyPath'])} value ${rng.pick(odd)}`,
      () => `setoption name ${rng.pick(['Hash', 'Threads', 'MultiPV'])}`,
      () => rng.pick(['setoption', 'setoption name', 'setoption value 3', 'setoption name value', 'setoptionname Hash value 8']),
    ];
    let line = rng.pick(variants)();
    // Option names are matched in any letter case.
    if (rng.chance(0.1)) line = line.replace(/name (\S+)/, (_, w) => `name ${rng.chance(0.5) ? w.toLowerCase() : w.toUpperCase()}`);
    send(line);
  };

  const garbage = () => {
    const r = rng.next();
    if (r < 0.4) {
      // Binary bytes; a line feed among them makes several lines.
      let s = '';
      const n = rng.range(1, 300);
      for (let i = 0; i < n; ++i) s += String.fromCharCode(rng.chance(0.02) ? 10 : rng.int(256));
      send(s.replace(/^(go|position|setoption|uci|isready|stop|ponderhit|quit|epd|bench|perft|eval)/, 'x$1'));
    } else if (r < 0.7) {
      // Long lines around the 65535-byte limit.
      const len = rng.pick([MAX_LINE - 1, MAX_LINE, MAX_LINE + 1, 70000, 140000, rng.range(1000, 20000)]);
      const head = rng.pick(['go depth 2 ', 'isready', 'position startpos moves ', 'setoption name Hash value 8 ', 'xyz ', 'stop']);
      let body = head;
      if (head.startsWith('position')) {
        const dance = ['g1f3', 'g8f6', 'f3g1', 'f6g8'];
        let i = 0;
        while (body.length + 5 <= len) body += dance[i++ % 4] + ' ';
        body = body.trimEnd();
      } else {
        body += ' '.repeat(Math.max(0, len - head.length - 1)) + (len > head.length ? 'x' : '');
      }
      send(body.slice(0, len));
    } else {
      send(rng.pick(['', ' ', '\t', '\r', 'hello', 'ucinewgame now', 'isready please', 'stopp', 'quitx', ' quit', 'uci ',
        'position', 'position fen', 'position startpos moves', 'position startpos moves ', 'position moves e2e4',
        'positionstartpos', 'position fen moves e2e4', 'perft', 'eval me', 'go perft', 'go perft 0', 'go perft -3',
        '\u00e9\u00e8', 'bench 1 x', 'perft 2 3']));
    }
  };

  const developer = () => {
    const list = ['perft 1', 'perft 2', 'perft 3', 'go perft 1', 'go perft 2', 'eval', 'bench 1', 'epd', 'perft 0', 'perft -1'];
    send(rng.pick(list));
  };

  // A perft, go perft or bench with lines sent while it runs: isready is
  // answered at once, the others wait for its end, quit and the end of input
  // included; a stop ends it early. A deep perft always gets its stop, so
  // that no stream runs for minutes.
  const busy = () => {
    const r = rng.next();
    let deep = false;
    if (r < 0.35) send(rng.pick(['perft', 'go perft']) + ' ' + rng.range(1, 4));
    else if (r < 0.55) {
      send('position startpos');
      key = START_KEY;
      send(rng.pick(['perft 5', 'go perft 5']));
      deep = true;
    } else send(`bench ${rng.range(1, 3)}`);
    // More long lines than the engine keeps: one is dropped with a note.
    if (deep && rng.chance(0.1)) for (let i = 0; i < 5; ++i) send('xyz ' + 'x'.repeat(60000), 0);
    const n = rng.range(0, 5);
    for (let i = 0; i < n; ++i) {
      const q = rng.next();
      if (q < 0.3) send('isready');
      else if (q < 0.45) position();
      else if (q < 0.6) (rng.chance(0.5) ? limitedGo : unlimitedGoLine)();
      else if (q < 0.7) setoption();
      else if (q < 0.8) garbage();
      else send(rng.pick(['uci', 'ucinewgame', 'perft 1', 'eval', 'ponderhit', 'go perft 2', 'bench 1']));
    }
    if (deep || rng.chance(0.7)) send('stop', rng.range(0, 40));
    // What a go sent during the command started needs its own stop.
    if (rng.chance(0.5)) send('stop', rng.range(0, 40));
  };

  send('uci', 0);
  // The default Threads value is the processor count of the machine: each
  // stream sets its own, so that it runs the same anywhere.
  const startThreads = rng.pick(threads);
  send(`setoption name Threads value ${startThreads}`, 0);
  send('isready', rng.range(0, 50));
  // Threads N runs N - 1 helper processes beside the engine once it has
  // searched: the first search starts them.
  send('go depth 1', 0);
  send('isready', rng.range(0, 50));
  steps.push({ probe: 'helpers', readyok: 2, helpers: Math.max(1, Math.min(16, startThreads)) - 1, wait: 0 });
  const actions = rng.range(20, 70);
  for (let i = 0; i < actions; ++i) {
    const r = rng.next();
    if (r < 0.2) position();
    else if (r < 0.38) { limitedGo(); if (rng.chance(0.4)) midSearch(); }
    else if (r < 0.55) unlimitedGo();
    else if (r < 0.61) send(rng.pick(['stop', 'ponderhit']));
    else if (r < 0.69) send('isready');
    else if (r < 0.77) setoption();
    else if (r < 0.8) send(rng.pick(['uci', 'ucinewgame']));
    else if (r < 0.83) developer();
    else if (r < 0.87) busy();
    else if (r < 0.94) garbage();
    else steps.push({ data: '', wait: rng.range(100, 400) });
  }
  const ending = rng.next();
  if (ending < 0.7) {
    send('stop', 0);
    send('isready', 300);
    steps.push({ end: 'eof', wait: 0 });
  } else if (ending < 0.9) {
    steps.push({ end: 'eof', wait: 0 });
  } else {
    send('isready', 200);
    send('quit', 0);
    steps.push({ end: 'eof', wait: 0 });
  }
  return steps;
}
