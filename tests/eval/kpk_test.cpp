#include "eval/kpk.h"

#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace {

constexpr int PAWN_SIDE = 0, LONE_KING = 1;   // side to move

class KpkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_engine_for_tests(); }
};

TEST_F(KpkTest, PassesAndWonEntries) {
    EXPECT_EQ(build_kpk_table(), 22);
    long won = 0;
    for (int t = 0; t < 2; t++)
        for (Square p = 0; p < 64; p++)
            for (Square w = 0; w < 64; w++) won += __builtin_popcountll(kpk_table[t][p][w]);
    EXPECT_EQ(won, 236046);
}

struct KpkCase {
    const char* name;
    int turn;
    Square pawn, wking, bking;
    bool won;
};

const KpkCase KPK_CASES[] = {
    {"king in front, pawn side to move", PAWN_SIDE, E5, E6, E8, true},
    {"king in front, lone king to move", LONE_KING, E5, E6, E8, true},
    {"opposition with the lone king to move", LONE_KING, E4, E5, E7, true},
    {"opposition with the pawn side to move", PAWN_SIDE, E4, E5, E7, false},
    {"rook pawn, lone king near the corner", PAWN_SIDE, A6, A7, C7, false},
    {"lone king takes the undefended pawn", LONE_KING, G7, E7, H7, false},
    {"the pawn is defended before it can be taken", PAWN_SIDE, G7, E7, H7, true},
    {"promotion square covered by the pawn's king", PAWN_SIDE, B7, C7, A7, true},
    {"promotion square covered by the lone king only", PAWN_SIDE, E7, A1, D7, false},
    {"promotion square out of the lone king's reach", PAWN_SIDE, E7, H1, A8, true},
    // After a2-a4 the king on g4 cannot step into the pawn's square; after
    // a2-a3 it can, so only the double step wins.
    {"the double step outruns the lone king", PAWN_SIDE, A2, H1, G4, true},
    {"the lone king steps into the square", PAWN_SIDE, A2, H1, F4, false},
    {"stalemated lone king", LONE_KING, A7, B6, A8, false},
    {"the pawn attacks the lone king with the pawn side to move", PAWN_SIDE, E5, F4, D6, false},
};

TEST_F(KpkTest, KnownPositions) {
    for (const KpkCase& c : KPK_CASES)
        EXPECT_EQ(kpk_white_wins(c.turn, c.pawn, c.wking, c.bking), c.won) << c.name;
}

TEST_F(KpkTest, BlackPawnProbeTurnsTheBoard) {
    // Black pawn e4, black king e3, white king e1: the half turn of e5/e6/e8.
    EXPECT_TRUE(kpk_black_wins(Black, E4, E3, E1));
    EXPECT_TRUE(kpk_black_wins(White, E4, E3, E1));
    // Black pawn e5, black king e4, white king e2: won only with White to move.
    EXPECT_TRUE(kpk_black_wins(White, E5, E4, E2));
    EXPECT_FALSE(kpk_black_wins(Black, E5, E4, E2));
}

TEST_F(KpkTest, BackRankPawnsAndSharedSquaresNeverWin) {
    for (int t = 0; t < 2; t++) {
        for (Square p = 0; p < 64; p++) {
            for (Square w = 0; w < 64; w++) {
                Bitboard won = kpk_table[t][p][w];
                if (p < 8 || p > 55 || p == w) {
                    EXPECT_EQ(won, 0u) << t << " " << p << " " << w;
                }
                EXPECT_EQ(won & (bit(p) | bit(w)), 0u) << t << " " << p << " " << w;
            }
        }
    }
}

}  // namespace
