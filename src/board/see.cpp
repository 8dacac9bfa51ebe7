#include "board/board.h"
#include "board/move_tests.h"
#include "board/tables.h"

namespace {

// Attackers of one side on the exchange square, with the x-ray pools that
// can join them once a piece in front has gone.
struct ExchangeSide {
    Bitboard attackers;
    Bitboard diagonal_pool;     // bishops and queens on the square's diagonals
    Bitboard orthogonal_pool;   // rooks and queens on its rank and file
};

// Exchange order of the attackers, with the piece code that gives each kind
// its value.
enum ExchangeKind { XK_PAWN, XK_KNIGHT, XK_BISHOP, XK_ROOK, XK_QUEEN, XK_KING, XK_COUNT };
constexpr int KIND_CODE[XK_COUNT] = {PAWN, KNIGHT, BISHOP_LIGHT, ROOK, QUEEN, KING};

// Takes the side's cheapest attacker (pawn, knight, bishop, rook, queen,
// king; the lowest square among equals) off the board and lets the first
// clear x-ray follower behind it join. Returns the attacker's value, or -1
// when the side has none left.
template <Color Side>
int take_cheapest(ExchangeSide& side, Bitboard& occ, Square to) {
    const Bitboard by_kind[XK_COUNT] = {pos.bb[PAWN + Side], pos.bb[KNIGHT + Side], bishops(Side),
                                        pos.bb[ROOK + Side], pos.bb[QUEEN + Side], pos.bb[KING + Side]};
    int kind = 0;
    Bitboard found = 0;
    for (; kind < XK_COUNT; ++kind)
        if ((found = side.attackers & by_kind[kind])) break;
    if (!found) return -1;
    const Square sq = lsb(found);
    side.attackers ^= bit(sq);
    occ ^= bit(sq);

    // Only lines the taken piece attacked along can open: pawns and bishops
    // diagonals, rooks rank and file, queens either.
    Bitboard pool = 0;
    if (kind == XK_PAWN || kind == XK_BISHOP || kind == XK_QUEEN) pool |= side.diagonal_pool;
    if (kind == XK_ROOK || kind == XK_QUEEN) pool |= side.orthogonal_pool;
    for (Bitboard b = pool & line[to][sq] & occ & ~side.attackers; b;) {
        const Square it = pop_lsb(b);
        if (!(between[to][it] & occ)) {
            side.attackers |= bit(it);
            break;
        }
    }
    return piece_value[KIND_CODE[kind]];
}

// The side's direct attackers of to (diagonal and orthogonal: slider attack
// sets from to over the exchange occupancy) and its x-ray pools.
template <Color Side>
ExchangeSide exchange_side(Square to, Bitboard diagonal, Bitboard orthogonal) {
    constexpr Color Other = opponent(Side);
    const Bitboard bq = bishops(Side) | pos.bb[QUEEN + Side];
    const Bitboard rq = pos.bb[ROOK + Side] | pos.bb[QUEEN + Side];
    ExchangeSide s;
    s.attackers = (pawn_attacks[Other][to] & pos.bb[PAWN + Side]) | (knight_attacks[to] & pos.bb[KNIGHT + Side]) |
                  (king_attacks[to] & pos.bb[KING + Side]) | (orthogonal & rq) | (diagonal & bq);
    s.diagonal_pool = bq & bishop_lines[to];
    s.orthogonal_pool = rq & rook_lines[to];
    return s;
}

}  // namespace

// Whether the exchange on the move's to-square is worth at least margin to
// us (piece_value units). Bounds decide most captures before any attacker
// set is built; king moves, en passant, discovered checks and captures on
// unattacked squares pass at once. Needs an evaluated record.
template <Color Us>
int see_ok(Move m, int margin) {
    constexpr Color Them = opponent(Us);
    const PlyState& st = *current;
    const Square from = move_from(m), to = move_to(m);
    const int piece = pos.board[from];
    const int d = piece_value[piece], f = piece_value[pos.board[to]];

    // 1. Winning outright, or the king (it moves only onto safe squares).
    if (f - d >= margin) return 1;
    if (is_king(piece)) return 1;

    // 2. A discovered check, en passant, or a square the enemy does not attack.
    const Bitboard their_blockers = Us == White ? st.black_king_blockers : st.white_king_blockers;
    if (their_blockers & bit(from)) return 1;
    if (is_en_passant(m)) return 1;
    const Bitboard enemy_attacks = Us == White ? st.black_attacks : st.white_attacks;
    if (!(enemy_attacks & bit(to))) return 1;

    // 3.-5. A cheap recapture that alone settles it.
    const Bitboard their_pawns = pawn_attacks[Us][to] & pos.bb[PAWN + Them];
    if (their_pawns && f - d + 90 < margin) return 0;
    if ((their_pawns | (knight_attacks[to] & pos.bb[KNIGHT + Them])) && f - d + 325 < margin) return 0;
    Bitboard occ = occupancy() ^ bit(from);
    const Bitboard diagonal = bishop_attacks(to, occ);
    if ((diagonal & bishops(Them)) && f - d + 325 < margin) return 0;

    // 6. Both sides' attackers and x-ray pools; our moving piece is already on to.
    const Bitboard orthogonal = rook_attacks(to, occ);
    ExchangeSide them = exchange_side<Them>(to, diagonal, orthogonal);
    ExchangeSide us = exchange_side<Us>(to, diagonal, orthogonal);
    us.attackers &= ~bit(from);
    us.diagonal_pool &= ~bit(from);
    us.orthogonal_pool &= ~bit(from);

    // 7. Alternate captures. balance counts what we have won if our last
    // capturer survives; last is the value now standing on to.
    int balance = f, last = d;
    for (;;) {
        const int theirs = take_cheapest<Them>(them, occ, to);
        if (theirs < 0) return 1;
        balance -= last;
        if (balance < -15000) return 0;   // our last capturer was the king
        balance += theirs;
        if (balance < margin) return 0;
        const int ours = take_cheapest<Us>(us, occ, to);
        if (ours < 0) return 0;
        if (balance > 15000) return 1;    // their last capturer was the king
        if (balance - ours >= margin) return 1;
        last = ours;
    }
}

template int see_ok<White>(Move, int);
template int see_ok<Black>(Move, int);
