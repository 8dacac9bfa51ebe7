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

// The lone-king squares of one row (side to move, pawn, pawn side's king)
// whose working value is WIN, and those still UNDECIDED.
struct RowSets {
    Bitboard win;
    Bitboard open;
};

// Row sets of the side-to-move half that the current half reads. A
// placement's successors all have the other side to move, so within one half
// of a pass no decision is read by another entry of that half: reading the
// other half once before deciding this one sees every decision made so far.
RowSets other[64][64];

// Gathers bit 0 of each byte of x into one byte, byte k to bit k.
inline unsigned byte_bits(uint64_t x) {
    return unsigned(((x & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56);
}

// Reads a row eight entries at a time. Values are 0, 1 or 2, so bit 0 of a
// byte marks DRAW, bit 1 WIN, and neither UNDECIDED.
RowSets row_sets(const uint8_t* row) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "entry b of a row is byte b % 8 of word b / 8");
    RowSets r = {0, 0};
    for (int i = 0; i < 8; i++) {
        uint64_t x;
        std::memcpy(&x, row + 8 * i, 8);
        r.win |= Bitboard(byte_bits(x >> 1)) << (8 * i);
        r.open |= Bitboard(byte_bits(~(x | x >> 1))) << (8 * i);
    }
    return r;
}

void read_other_half(int t) {
    for (Square p = 0; p < 64; p++)
        for (Square w = 0; w < 64; w++) other[p][w] = row_sets(work[t][p][w]);
}

// Placements that cannot occur or are drawn at once: a pawn on the back
// ranks, two pieces on one square, or a pawn that attacks the lone king
// while the pawn side is to move or the lone king may take it.
bool trivially_drawn(int t, Square p, Square w, Square b) {
    if (p < 8 || p > 55 || p == w || p == b || w == b) return true;
    return (pawn_attacks[White][p] & bit(b)) && (t == 0 || !(king_attacks[w] & bit(p)));
}

// The lone king to move: drawn as soon as one move reaches a draw, won when
// every move reaches a win. Its moves avoid the squares the king on w and
// the pawn attack; an undefended pawn may be taken, and that successor is an
// impossible placement, hence a draw.
uint8_t decide_lone_king(Square p, Square w, Square b) {
    Bitboard moves = king_attacks[b] & ~king_attacks[w] & ~pawn_attacks[White][p];
    if (!moves) return DRAW;
    const RowSets& next = other[p][w];
    if (moves & ~(next.win | next.open)) return DRAW;
    return (moves & next.open) ? UNDECIDED : WIN;
}

// The pawn side to move, for every lone-king square b of the row (p, w) at
// once: won as soon as one move reaches a win, drawn when no move wins and
// none is still undecided. Returns the squares b where a move wins and those
// where some move is still undecided. Needs a pawn on ranks 2 to 7.
RowSets pawn_side_moves(Square p, Square w) {
    RowSets r = {0, 0};
    // King moves to w2, not next to the lone king (b is not adjacent to w2)
    // and not onto the pawn.
    Bitboard targets = king_attacks[w] & ~bit(p);
    while (targets) {
        Square w2 = pop_lsb(targets);
        r.win |= other[p][w2].win & ~king_attacks[w2];
        r.open |= other[p][w2].open & ~king_attacks[w2];
    }
    // Pawn moves, only onto empty squares.
    Square front = p + 8;
    if (front == w) return r;
    Bitboard front_empty = ~bit(front);
    if (front < 56) {
        r.win |= other[front][w].win & front_empty;
        r.open |= other[front][w].open & front_empty;
        Square two = p + 16;
        if (p < 16 && two != w) {
            Bitboard both_empty = front_empty & ~bit(two);
            r.win |= other[two][w].win & both_empty;
            r.open |= other[two][w].open & both_empty;
        }
    } else {
        // Promotion wins when the new queen cannot be taken.
        Bitboard safe = (king_attacks[w] & bit(front)) ? ALL_SQUARES : ~king_attacks[front];
        r.win |= safe & front_empty;
    }
    return r;
}

// Decides the undecided entries of one half; returns how many it met.
long decide_half(int t) {
    read_other_half(t ^ 1);
    long met = 0;
    for (Square p = 0; p < 64; p++)
        for (Square w = 0; w < 64; w++) {
            uint8_t* row = work[t][p][w];
            Bitboard open = row_sets(row).open;
            if (!open) continue;
            met += popcount_sw(open);
            // Back-rank pawn rows are drawn entry by entry below; their pawn
            // has no square in front.
            bool on_board_rows = p >= 8 && p <= 55;
            RowSets pawn_side = t == 0 && on_board_rows ? pawn_side_moves(p, w) : RowSets{0, 0};
            while (open) {
                Square b = pop_lsb(open);
                if (trivially_drawn(t, p, w, b))
                    row[b] = DRAW;
                else if (t == 1)
                    row[b] = decide_lone_king(p, w, b);
                else
                    row[b] = (pawn_side.win & bit(b)) ? WIN : (pawn_side.open & bit(b)) ? UNDECIDED : DRAW;
            }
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
    std::memset(work, 0, sizeof work);
    int passes = 0;
    long previous = -1;
    for (;;) {
        passes++;
        long met = decide_half(0);
        met += decide_half(1);
        if (met == previous || met == 0) break;
        previous = met;
    }

    for (int t = 0; t < 2; t++)
        for (Square p = 0; p < 64; p++)
            for (Square w = 0; w < 64; w++) kpk_table[t][p][w] = row_sets(work[t][p][w]).win;
    return passes;
}
