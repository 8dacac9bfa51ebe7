// What every node search does on entry: the hand-off to the quiescence below
// one ply, the fifty-move and repetition draws, the mate-distance window and
// the ply guard.
#include "search/search_test_support.h"

namespace {

// Quiet and tactical positions for both sides to move.
const char* const POSITIONS[] = {
    "r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq - 0 3",
    "r2q1rk1/ppp2ppp/2n1bn2/3pp3/1bPP4/2N1PN2/PP1BBPPP/R2QK2R w KQ - 0 8",
    "4k3/8/8/3q4/8/2N5/8/4K3 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1",
    "4k3/1P6/8/8/8/8/6p1/4K3 b - - 0 1",
};

const int WINDOWS[][2] = {{-32760, 32760}, {-50, 50}, {100, 101}, {-400, -399}, {0, 300}};

TEST(SearchEntry, PvBelowOnePlyIsTheQuiescence) {
    for (const char* fen : POSITIONS) {
        for (const auto& w : WINDOWS) {
            for (int depth : {0, 1}) {
                fresh_position(fen);
                const int q = qs(w[0], w[1], 1, QUIESCE_CHILD_FLAGS);
                fresh_position(fen);
                EXPECT_EQ(pv(w[0], w[1], depth), q) << fen << " window " << w[0] << " depth " << depth;
            }
        }
    }
}

TEST(SearchEntry, ZeroWindowBelowOnePlyIsTheQuiescence) {
    for (const char* fen : POSITIONS) {
        for (const auto& w : WINDOWS) {
            for (SearchFlags flags : {SearchFlags(0), SF_PROBE, QUIESCE_CHILD_FLAGS}) {
                for (int depth : {0, 1}) {
                    fresh_position(fen);
                    const int q = qs(w[1] - 1, w[1], 1, flags);
                    fresh_position(fen);
                    EXPECT_EQ(zw(w[1], depth, flags), q) << fen << " beta " << w[1] << " depth " << depth;
                }
            }
        }
    }
}

TEST(SearchEntry, FiftyMoveRuleEndsTheNodeAbove100) {
    fresh_position(POSITIONS[1]);
    current->fifty = 101;
    EXPECT_EQ(pv(-100, 100, 6), 0);
    EXPECT_EQ(zw(50, 6, SF_DRAW_TESTS), 0);
    EXPECT_EQ(qs(-100, 100, 1), 0);
    EXPECT_EQ(nodes, 0u);

    fresh_position(POSITIONS[1]);
    current->fifty = 100;
    pv(-100, 100, 6);
    EXPECT_GT(nodes, 0u) << "fifty 100 is searched";
}

TEST(SearchEntry, ZeroWindowDrawTestsNeedTheirFlag) {
    fresh_position(POSITIONS[1]);
    current->fifty = 101;
    zw(50, 4, 0);
    EXPECT_GT(nodes, 0u);
}

// Knights out and back: the start position again, four plies later.
constexpr const char* SHUFFLE = "g1f3 g8f6 f3g1 f6g8";

TEST(SearchEntry, RepetitionFourPliesBackIsADraw) {
    fresh_position(START_FEN);
    play(SHUFFLE);
    ASSERT_EQ(current->fifty, 4);
    EXPECT_EQ(pv(-100, 100, 6), 0);
    EXPECT_EQ(zw(50, 6, SF_DRAW_TESTS), 0);
    EXPECT_EQ(zw(-50, 6, SF_DRAW_TESTS), 0);
    EXPECT_EQ(qs(-100, 100, 1), 0);
    EXPECT_EQ(nodes, 0u);
}

TEST(SearchEntry, NoRepetitionTestBelowFiftyFour) {
    fresh_position(START_FEN);
    play(SHUFFLE);
    current->fifty = 3;
    pv(-100, 100, 4);
    EXPECT_GT(nodes, 0u);
}

TEST(SearchEntry, TwoPliesBackIsNoRepetition) {
    // After 1. Nf3 Nf6 2. Ng1 the position three plies back has the other side
    // to move; the walk only looks 4, 6, ... plies back.
    fresh_position(START_FEN);
    play("g1f3 g8f6 f3g1");
    pv(-100, 100, 4);
    EXPECT_GT(nodes, 0u);
}

TEST(SearchEntry, MateDistanceWindow) {
    fresh_position(POSITIONS[1]);
    play("a2a3 a7a6");   // ply 2
    struct Case {
        int beta;
        int expected;
    } cases[] = {
        {2 - MATE, 2 - MATE},           // beta at the mated score: fail high
        {-MATE, -MATE},
        {MATE - 1, MATE - 2},           // no mate can be found beyond MATE - 2
        {MATE, MATE - 1},
    };
    for (const Case& c : cases) EXPECT_EQ(zw(c.beta, 6, SF_DRAW_TESTS), c.expected) << c.beta;
    // A PV node returns alpha when the window lies beyond every mate score.
    EXPECT_EQ(pv(-MATE, 2 - MATE, 6), -MATE);
    EXPECT_EQ(pv(MATE - 2, MATE, 6), MATE - 2);
    EXPECT_EQ(nodes, 0u);
}

TEST(SearchEntry, BeyondThePlyGuardEverySearchEvaluates) {
    // Nodes at ply 126 and beyond must not make a move: the ply stack has 128
    // records and a null move would need one more.
    for (int ply : {126, 127}) {
        fresh_position(POSITIONS[1]);
        ply_stack[ply] = ply_stack[0];
        ply_stack[ply].eval_key = 0;
        current = ply_stack + ply;
        const int eval = static_eval_now();
        current->eval_key = 0;
        EXPECT_EQ(zw(50, 8, 0), eval) << ply;
        EXPECT_EQ(zw(50, 8, SF_DRAW_TESTS), eval);
        EXPECT_EQ(zw_evasions(50, 8, 0), eval);
        EXPECT_EQ(excluded(50, 8, 0), eval);
        EXPECT_EQ(excluded_evasions(50, 8, 0), eval);
        EXPECT_EQ(pv(-100, 100, 8), eval);
        EXPECT_EQ(qs(-100, 100, 1, 0), eval);
        EXPECT_EQ(qs_evasions(-100, 100, 1, 0), eval);
        EXPECT_EQ(nodes, 0u);
    }
}

TEST(SearchEntry, PlyLimitWithDrawTestsAt126) {
    fresh_position(POSITIONS[2]);
    ply_stack[126] = ply_stack[0];
    current = ply_stack + 126;
    const int eval = static_eval_now();
    // The mate-distance tests come first, then the ply limit.
    EXPECT_EQ(zw(126 - MATE, 8, SF_DRAW_TESTS), 126 - MATE);
    EXPECT_EQ(zw(eval + 1000, 8, SF_DRAW_TESTS), eval);
}

// After 1. Kh1 Kd8 White's only legal move takes its own last move back (the
// rook on g8 holds the g-file).
constexpr const char* BACK_AND_FORTH = "4k1r1/8/8/8/8/8/7K/8 w - - 0 1";

TEST(SearchEntry, ReverseMoveSkippedWhenNotLosing) {
    fresh_position(BACK_AND_FORTH);
    play("h2h1 e8d8");
    EXPECT_EQ(pv(0, 100, 4), 0);
    EXPECT_EQ(nodes, 0u) << "h1h2 only hands Black a repetition";
    // Below zero the move is searched.
    fresh_position(BACK_AND_FORTH);
    play("h2h1 e8d8");
    pv(-1, 100, 4);
    EXPECT_GT(nodes, 0u);
}

TEST(SearchEntry, ReverseMoveCountsAsADrawInZeroWindowNodes) {
    // Deep enough that the node is not futile: the skipped move still raises
    // the result to 0.
    fresh_position(BACK_AND_FORTH);
    play("h2h1 e8d8");
    EXPECT_EQ(zw(1, 20), 0);
    EXPECT_EQ(nodes, 0u);
}

TEST(SearchEntry, ReverseMoveNeedsTwoReversiblePlies) {
    fresh_position(BACK_AND_FORTH);
    play("h2h1 e8d8");
    current->fifty = 1;
    pv(0, 100, 4);
    EXPECT_GT(nodes, 0u);
}

}  // namespace
