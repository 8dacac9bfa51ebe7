/*
 * Builds the piece-square table, an opening and an endgame value per piece code and square.
 * White's rows are sums of small arrays over rank, file and diagonal distance; Black's rows are
 * derived from the finished white ones, so a correction to a white square has to come before that
 * last step.
 */
#include "eval/pst.h"

PackedScore pst_table[16][64];

namespace {

// Parameter arrays, indexed by rank r, file f or diagonal distance d.
constexpr int PAWN_OP_RANK[8] = {0, -3, -2, -1, 1, 2, 3, 0};
constexpr int PAWN_OP_FILE[8] = {-20, -8, -2, 5, 5, -2, -8, -20};
constexpr int PAWN_EG_RANK[8] = {0, -3, -3, -2, -1, 0, 2, 0};
constexpr int PAWN_EG_FILE[8] = {-4, -6, -8, -10, -10, -8, -6, -4};
constexpr int KNIGHT_OP_RANK[8] = {-32, -10, 6, 15, 21, 19, 10, -11};
constexpr int KNIGHT_OP_FILE[8] = {-26, -10, 1, 5, 5, 1, -10, -26};
constexpr int KNIGHT_EG_DIAG[8] = {2, 1, 0, -1, -2, -4, -7, -10};
constexpr int KNIGHT_EG_RANK[8] = {-10, -5, -2, 1, 3, 5, 2, -3};
constexpr int KNIGHT_EG_FILE[8] = {-4, -1, 2, 4, 4, 2, -1, -4};
constexpr int BISHOP_OP_DIAG[8] = {10, 5, 1, -3, -5, -7, -8, -12};
constexpr int BACK_RANK[8] = {-5, 0, 0, 0, 0, 0, 0, 0};
constexpr int BISHOP_EG_DIAG[8] = {3, 2, 0, 0, -2, -2, -3, -3};
constexpr int ROOK_OP_FILE[8] = {-4, 0, 4, 8, 8, 4, 0, -4};
constexpr int ROOK_EG_RANK[8] = {0, 0, 0, 0, 1, 1, 1, -2};
constexpr int QUEEN_OP_DIAG[8] = {3, 2, 1, 0, -2, -4, -7, -10};
constexpr int QUEEN_OP_LINE[8] = {-2, 0, 1, 2, 2, 1, 0, -2};
constexpr int QUEEN_EG_DIAG[8] = {1, 0, -1, -3, -4, -6, -8, -12};
constexpr int QUEEN_EG_LINE[8] = {-2, 0, 1, 2, 2, 1, 0, -2};
constexpr int KING_OP_RANK[8] = {4, 1, -2, -5, -10, -15, -25, -35};
// A king on g1 scores 4 + 45 = 49 in the opening, one on e1 only 4 - 5 = -1.
constexpr int KING_OP_FILE[8] = {40, 45, 15, -5, -5, 15, 45, 40};
constexpr int KING_EG_DIAG[8] = {2, 0, -2, -5, -8, -12, -20, -30};
constexpr int KING_EG_RANK[8] = {-30, -5, 0, 5, 10, 5, 0, -10};
constexpr int KING_EG_FILE[8] = {-15, 0, 10, 15, 15, 10, 0, -15};

// A knight in a top corner has almost no way out.
constexpr int TRAPPED_KNIGHT = 100;

int abs_int(int x) { return x < 0 ? -x : x; }

}  // namespace

// Fills every row of pst_table: the white rows from the parameter arrays, the
// black rows as the negated half-turn of the white ones. Safe to call again.
void build_pst() {
    for (int c = 0; c < 16; c++)
        for (int s = 0; s < 64; s++) pst_table[c][s] = 0;

    for (int s = 0; s < 64; s++) {
        int f = file_of(s), r = rank_of(s);
        // Distances from the a1-h8 and a8-h1 diagonals, each 0 to 7 and so a direct index.
        // Mirroring the file swaps them, so sums using both are equal on either wing.
        int d1 = abs_int(f - r), d2 = abs_int(f + r - 7);
        pst_table[PAWN][s] = S(PAWN_OP_RANK[r] + PAWN_OP_FILE[f], PAWN_EG_RANK[r] + PAWN_EG_FILE[f]);
        pst_table[KNIGHT][s] = S(KNIGHT_OP_RANK[r] + KNIGHT_OP_FILE[f],
                                 KNIGHT_EG_DIAG[d1] + KNIGHT_EG_DIAG[d2] + KNIGHT_EG_RANK[r] + KNIGHT_EG_FILE[f]);
        PackedScore bishop = S(BISHOP_OP_DIAG[d1] + BISHOP_OP_DIAG[d2] + BACK_RANK[r],
                               BISHOP_EG_DIAG[d1] + BISHOP_EG_DIAG[d2]);
        pst_table[BISHOP_LIGHT][s] = bishop;
        pst_table[BISHOP_DARK][s] = bishop;
        pst_table[ROOK][s] = S(ROOK_OP_FILE[f], ROOK_EG_RANK[r]);
        pst_table[QUEEN][s] =
            S(QUEEN_OP_DIAG[d1] + QUEEN_OP_DIAG[d2] + QUEEN_OP_LINE[r] + QUEEN_OP_LINE[f] + BACK_RANK[r],
              QUEEN_EG_DIAG[d1] + QUEEN_EG_DIAG[d2] + QUEEN_EG_LINE[r] + QUEEN_EG_LINE[f]);
        pst_table[KING][s] = S(KING_OP_RANK[r] + KING_OP_FILE[f],
                               KING_EG_DIAG[d1] + KING_EG_DIAG[d2] + KING_EG_RANK[r] + KING_EG_FILE[f]);
    }

    constexpr Square KNIGHT_TRAPS[2] = {A8, H8};
    for (Square s : KNIGHT_TRAPS) {
        // Only the opening half drops: on a8 from -11 - 26 = -37 to -137, while the endgame half
        // stays -15.
        PackedScore v = pst_table[KNIGHT][s];
        pst_table[KNIGHT][s] = S(score_op(v) - TRAPPED_KNIGHT, score_eg(v));
    }

    // Each black code follows its white one. The half-turn also reverses files, which keeps the
    // wings alike only while the file arrays are symmetric: a black knight on h1 gets +137 from
    // a8.
    for (int c = PAWN; c <= KING; c += 2)
        for (int s = 0; s < 64; s++) {
            PackedScore v = pst_table[c][63 - s];
            pst_table[c + 1][s] = S(-score_op(v), -score_eg(v));
        }
}
