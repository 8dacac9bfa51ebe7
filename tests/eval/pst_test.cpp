/*
 * Checks chosen cells of pst_table against hand-summed values, then the relations that must hold
 * between its rows. The tests read one shared global table, filled once before the first of them
 * runs; the last test rebuilds it in place.
 */
#include "eval/pst.h"

#include <gtest/gtest.h>

#include "board/board.h"
#include "support/engine_fixture.h"

namespace {

class PstTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_engine_for_tests(); }
};

struct PstCase {
    int code;
    Square sq;
    // Signed from White's side, so a black piece's entry is the negated white one.
    int op, eg;
};

// Values summed by hand from the parameter arrays.
const PstCase PST_CASES[] = {
    {WHITE_KNIGHT, A8, -11 - 26 - 100, -10 + 2 - 3 - 4},   // trapped in the corner
    {WHITE_KNIGHT, H8, -11 - 26 - 100, -10 + 2 - 3 - 4},
    {WHITE_KNIGHT, B8, -11 - 10, -7 + 1 - 3 - 1},          // no trap beside the corner
    {BLACK_KNIGHT, A1, 137, 15},
    {BLACK_KNIGHT, H1, 137, 15},
    {WHITE_KING, G1, 4 + 45, -20 + 0 - 30 + 0},
    {BLACK_KING, G8, -49, 50},
    {WHITE_PAWN, E4, -1 + 5, -2 - 10},
    {BLACK_PAWN, E5, 1 - 5, 2 + 10},
    {WHITE_QUEEN, D1, 0 - 2 - 2 + 2 - 5, -3 - 4 - 2 + 2},
    {WHITE_ROOK, A1, -4, 0},
    {WHITE_ROOK, H7, -4, 1},
    {WHITE_BISHOP_DARK, C1, 1 - 7 - 5, 0 - 2},
    {WHITE_BISHOP_LIGHT, F1, 1 - 7 - 5, 0 - 2},
    {BLACK_BISHOP_LIGHT, C8, -(1 - 7 - 5), 2},
};

TEST_F(PstTest, ValuesFromTheParameterArrays) {
    for (const PstCase& c : PST_CASES) {
        PackedScore v = pst_table[c.code][c.sq];
        EXPECT_EQ(score_op(v), c.op) << "code " << c.code << " square " << c.sq;
        EXPECT_EQ(score_eg(v), c.eg) << "code " << c.code << " square " << c.sq;
    }
}

TEST_F(PstTest, BlackRowsAreNegatedHalfTurns) {
    // White codes are even and the black twin is one higher, hence the step of 2.
    for (int c = PAWN; c <= KING; c += 2)
        for (Square s = 0; s < 64; s++) {
            // 63 - s turns the file as well as the rank: black on A1 (0) takes white's H8 (63),
            // giving 137 for the knight's -137.
            PackedScore w = pst_table[c][63 - s], b = pst_table[c + 1][s];
            ASSERT_EQ(score_op(b), -score_op(w)) << "code " << c << " square " << s;
            ASSERT_EQ(score_eg(b), -score_eg(w)) << "code " << c << " square " << s;
        }
}

TEST_F(PstTest, BishopRowsOfBothSquareColoursAreIdenticalAndColourRowsEmpty) {
    for (Square s = 0; s < 64; s++) {
        EXPECT_EQ(pst_table[WHITE_BISHOP_LIGHT][s], pst_table[WHITE_BISHOP_DARK][s]);
        EXPECT_EQ(pst_table[BLACK_BISHOP_LIGHT][s], pst_table[BLACK_BISHOP_DARK][s]);
        EXPECT_EQ(pst_table[0][s], 0);
        EXPECT_EQ(pst_table[1][s], 0);
    }
}

TEST_F(PstTest, StartPositionSumsToZero) {
    setup_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    PackedScore sum = 0;
    // Empty squares have code 0, whose row is zero. The half turn pairs the black queen on D8 with
    // white's E1, so a zero sum also needs king and queen values to balance across the d- and
    // e-files.
    for (Square s = 0; s < 64; s++) sum += pst_table[pos.board[s]][s];
    EXPECT_EQ(sum, 0);
}

TEST_F(PstTest, BuildIsRepeatable) {
    PackedScore corner = pst_table[WHITE_KNIGHT][A8];
    // A build that added to the old contents would double the corner from -137 to -274.
    build_pst();
    EXPECT_EQ(pst_table[WHITE_KNIGHT][A8], corner);
    EXPECT_EQ(score_op(pst_table[BLACK_KNIGHT][A1]), 137);
}

}  // namespace
