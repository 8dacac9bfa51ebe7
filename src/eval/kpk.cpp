#include "eval/kpk.h"

#include <cstring>

#include "board/tables.h"

uint64_t kpk_table[2][64][64];

namespace {

// Working values of one placement during the build.
constexpr uint8_t UNDECIDED = 0, DRAW = 1, WIN = 2;

// Indexed [side to move][pawn][pawn side's king][lone king]; 0 = pawn side to move.
uint8_t work[2][64][64][64];
static_assert(sizeof(work) == 524288, "one byte per placement and side to move");

// Placements that cannot occur or are drawn at once: a pawn on the back
// ranks, two pieces on one square, or a pawn that attacks the lone king
// while the pawn side is to move or the lone king may take it.
bool trivially_drawn(int t, Square p, Square w, Square b) {
    if (p < 8 || p > 55 || p == w || p == b || w == b) return true;
    return (pawn_attacks[White][p] & bit(b)) && (t == 0 || !(king_attacks[w] & bit(p)));
}

// The lone king to move: drawn as soon as one move reaches a draw, won when
// every move reaches a win.
uint8_t decide_lone_king(Square p, Square w, Square b) {
    Bitboard moves = king_attacks[b] & ~king_attacks[w] & ~pawn_attacks[White][p];
    if (!moves) return DRAW;
    bool open = false;
    while (moves) {
        uint8_t v = work[0][p][w][pop_lsb(moves)];
        if (v == DRAW) return DRAW;
        if (v == UNDECIDED) open = true;
    }
    return open ? UNDECIDED : WIN;
}

// The pawn side to move: won as soon as one move reaches a win, drawn when
// no move wins and none is still open.
uint8_t decide_pawn_side(Square p, Square w, Square b) {
    bool open = false;
    Bitboard moves = king_attacks[w] & ~king_attacks[b] & ~bit(p);
    while (moves) {
        uint8_t v = work[1][p][pop_lsb(moves)][b];
        if (v == WIN) return WIN;
        if (v == UNDECIDED) open = true;
    }
    Square front = p + 8;
    if (front != w && front != b) {
        if (front < 56) {
            uint8_t v = work[1][front][w][b];
            if (v == WIN) return WIN;
            if (v == UNDECIDED) open = true;
            Square two = p + 16;
            if (p < 16 && two != w && two != b) {
                v = work[1][two][w][b];
                if (v == WIN) return WIN;
                if (v == UNDECIDED) open = true;
            }
        } else if (!(king_attacks[b] & bit(front)) || (king_attacks[w] & bit(front))) {
            // The new queen cannot be taken.
            return WIN;
        }
    }
    return open ? UNDECIDED : DRAW;
}

}  // namespace

// Retrograde passes over every placement until a pass meets as many
// undecided entries as the pass before; decisions made in a pass are read at
// once by later entries of the same pass. Needs king_attacks and
// pawn_attacks; fills kpk_table and returns the number of passes.
int build_kpk_table() {
    std::memset(work, 0, sizeof work);
    int passes = 0;
    long previous = -1;
    for (;;) {
        passes++;
        long met = 0;
        for (int t = 0; t < 2; t++)
            for (Square p = 0; p < 64; p++)
                for (Square w = 0; w < 64; w++)
                    for (Square b = 0; b < 64; b++) {
                        uint8_t& v = work[t][p][w][b];
                        if (v != UNDECIDED) continue;
                        met++;
                        if (trivially_drawn(t, p, w, b))
                            v = DRAW;
                        else
                            v = t == 1 ? decide_lone_king(p, w, b) : decide_pawn_side(p, w, b);
                    }
        if (met == previous || met == 0) break;
        previous = met;
    }

    for (int t = 0; t < 2; t++)
        for (Square p = 0; p < 64; p++)
            for (Square w = 0; w < 64; w++) {
                Bitboard won = 0;
                for (Square b = 0; b < 64; b++)
                    if (work[t][p][w][b] == WIN) won |= bit(b);
                kpk_table[t][p][w] = won;
            }
    return passes;
}
