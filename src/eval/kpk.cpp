#include "eval/kpk.h"

#include <cstring>

#include "board/tables.h"

uint64_t kpk_table[2][64][64];

namespace {

// Working values of one row (side to move, pawn, pawn side's king) during the
// build, one bit per lone-king square: won for the pawn side, or still
// undecided; a square in neither set is drawn. 0 = pawn side to move.
Bitboard won[2][64][64];
Bitboard open[2][64][64];

// A placement's successors all have the other side to move, so within one
// half of a pass no decision is read by another entry of that half: each
// half reads the other half's sets as they stand, decisions of the same pass
// included.

// Every square a king standing on one of the squares of x attacks.
inline Bitboard king_reach(Bitboard x) {
    constexpr Bitboard NOT_A = ~0x0101010101010101ull, NOT_H = ~0x8080808080808080ull;
    const Bitboard side = ((x << 1) & NOT_A) | ((x >> 1) & NOT_H);
    const Bitboard row = side | x;
    return side | (row << 8) | (row >> 8);
}

// Lone-king squares of the row (t, p, w) whose placement cannot occur or is
// drawn at once: a pawn on the back ranks, two pieces on one square, or a
// pawn that attacks the lone king while the pawn side is to move or the lone
// king may take it.
Bitboard trivially_drawn(int t, Square p, Square w) {
    if (p < 8 || p > 55 || p == w) return ALL_SQUARES;
    Bitboard d = bit(p) | bit(w);
    if (t == 0 || !(king_attacks[w] & bit(p))) d |= pawn_attacks[White][p];
    return d;
}

// The lone king to move, for every square b of the row (p, w) at once: drawn
// as soon as one move reaches a draw, won when every move reaches a win.
// Its moves avoid the squares the king on w and the pawn attack; an
// undefended pawn may be taken, and that successor is an impossible
// placement, hence a draw. Returns the squares b that are won and those still
// undecided.
void lone_king_moves(Square p, Square w, Bitboard& win, Bitboard& undecided) {
    const Bitboard allowed = ~king_attacks[w] & ~pawn_attacks[White][p];
    const Bitboard next_win = won[0][p][w], next_open = open[0][p][w];
    const Bitboard can_move = king_reach(allowed);
    const Bitboard reaches_draw = king_reach(allowed & ~(next_win | next_open));
    const Bitboard reaches_open = king_reach(allowed & next_open);
    const Bitboard held = can_move & ~reaches_draw;
    win = held & ~reaches_open;
    undecided = held & reaches_open;
}

// The pawn side to move, for every lone-king square b of the row (p, w) at
// once: won as soon as one move reaches a win, drawn when no move wins and
// none is still undecided. Returns the squares b where a move wins and those
// where some move is still undecided. Needs a pawn on ranks 2 to 7.
void pawn_side_moves(Square p, Square w, Bitboard& win, Bitboard& undecided) {
    win = undecided = 0;
    // King moves to w2, not next to the lone king (b is not adjacent to w2)
    // and not onto the pawn.
    Bitboard targets = king_attacks[w] & ~bit(p);
    while (targets) {
        Square w2 = pop_lsb(targets);
        win |= won[1][p][w2] & ~king_attacks[w2];
        undecided |= open[1][p][w2] & ~king_attacks[w2];
    }
    // Pawn moves, only onto empty squares.
    Square front = p + 8;
    if (front == w) return;
    Bitboard front_empty = ~bit(front);
    if (front < 56) {
        win |= won[1][front][w] & front_empty;
        undecided |= open[1][front][w] & front_empty;
        Square two = p + 16;
        if (p < 16 && two != w) {
            Bitboard both_empty = front_empty & ~bit(two);
            win |= won[1][two][w] & both_empty;
            undecided |= open[1][two][w] & both_empty;
        }
    } else {
        // Promotion wins when the new queen cannot be taken.
        Bitboard safe = (king_attacks[w] & bit(front)) ? ALL_SQUARES : ~king_attacks[front];
        win |= safe & front_empty;
    }
}

// Decides the undecided entries of one half; returns how many it met.
long decide_half(int t) {
    long met = 0;
    for (Square p = 0; p < 64; p++)
        for (Square w = 0; w < 64; w++) {
            const Bitboard row_open = open[t][p][w];
            if (!row_open) continue;
            met += popcount_sw(row_open);
            const Bitboard live = row_open & ~trivially_drawn(t, p, w);
            Bitboard win = 0, undecided = 0;
            if (live) {
                if (t == 1)
                    lone_king_moves(p, w, win, undecided);
                else
                    pawn_side_moves(p, w, win, undecided);
            }
            won[t][p][w] |= live & win;
            open[t][p][w] = live & ~win & undecided;
        }
    return met;
}

}  // namespace

// Retrograde passes over every placement, pawn side to move first, until a
// pass meets as many undecided entries as the pass before (or none);
// decisions made in a pass are seen at once by later entries of the same
// pass. Needs king_attacks and pawn_attacks; fills kpk_table and returns the
// number of passes.
int build_kpk_table() {
    std::memset(won, 0, sizeof won);
    for (auto& half : open)
        for (auto& rows : half)
            for (Bitboard& row : rows) row = ALL_SQUARES;
    int passes = 0;
    long previous = -1;
    for (;;) {
        passes++;
        long met = decide_half(0);
        met += decide_half(1);
        if (met == previous || met == 0) break;
        previous = met;
    }
    std::memcpy(kpk_table, won, sizeof won);
    return passes;
}
