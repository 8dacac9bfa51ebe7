// The quiescence searches: stand pat, the hash probe and its zero-window
// shortcut, the capture-target ladders, quiet checks by depth, and mate.
#include "search/search_test_support.h"

namespace {

// Kings and a blocked pawn pair: no capture, no check, no quiet move with a
// learned gain; the result is the stand pat or the ladder.
constexpr const char* BLOCKED = "4k3/8/8/3p4/3P4/8/8/4K3 w - - 0 1";

TEST(Quiesce, StandPatEndsTheNodeBeforeTheHashProbe) {
    fresh_position(BLOCKED);
    const int eval = current->eval;
    tt_store_lower(0, eval + 500, 1);
    EXPECT_EQ(qs(eval - 100, eval + 3, 1, SF_PROBE), eval + 3);
    EXPECT_EQ(qs(eval - 100, eval + 4, 1, SF_PROBE), eval + 500) << "the lower bound reaches beta";
    EXPECT_EQ(qs(eval - 100, eval + 4, 1, 0), eval + 3) << "no probe without SF_PROBE";
}

TEST(Quiesce, UpperBoundAtOrBelowAlphaEndsTheNodeAtAnyDepth) {
    fresh_position(BLOCKED);
    const int eval = current->eval;
    tt_store_upper(eval - 500, 1);
    // Stand pat raises alpha to eval + 3, at or above the stored bound.
    EXPECT_EQ(qs(eval - 600, eval + 100, 1, SF_PROBE), eval - 500);
    tt_store_upper(eval + 40, 1);
    EXPECT_EQ(qs(eval + 40, eval + 100, 1, SF_PROBE), eval + 40);
    EXPECT_EQ(qs(eval + 39, eval + 100, 1, SF_PROBE), eval + 3) << "bound above alpha";
}

TEST(Quiesce, ZeroWindowGivesUpOnAQuietHashMove) {
    const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq - 0 3";
    fresh_position(fen);
    const int eval = current->eval;
    tt_store_lower(mv("g8f6"), eval - 200, 4);
    EXPECT_EQ(qs(eval + 99, eval + 100, 1, SF_PROBE), eval + 99);
    EXPECT_EQ(nodes, 0u);
    // A wide window searches the quiet hash move.
    fresh_position(fen);
    tt_store_lower(mv("g8f6"), eval - 200, 4);
    qs(eval + 20, eval + 100, 1, SF_PROBE);
    EXPECT_GT(nodes, 0u);
}

TEST(Quiesce, CaptureTargetLadder) {
    struct Case {
        int alpha, expected;   // offsets from eval
    } cases[] = {{-100, 3}, {0, 3}, {199, 3}, {200, 200}, {499, 200}, {500, 500},
                 {699, 500}, {700, 700}, {1399, 700}, {1400, 1400}, {3000, 1400}};
    for (const Case& c : cases) {
        fresh_position(BLOCKED);
        const int eval = current->eval;
        EXPECT_EQ(qs(eval + c.alpha, eval + c.alpha + 1, 1), eval + c.expected) << "alpha eval + " << c.alpha;
    }
}

TEST(Quiesce, LadderLeavesOutCheapVictims) {
    // White can take an undefended knight on d5. Below eval + 500 the capture
    // lifts the result above the ladder value eval + 200; from eval + 500 on
    // the knight is no longer a target.
    const char* fen = "4k3/pp6/8/3n4/4P3/8/PP6/4K3 w - - 0 1";
    fresh_position(fen);
    const int eval = current->eval;
    EXPECT_GT(qs(eval + 499, eval + 500, 1), eval + 200);
    fresh_position(fen);
    EXPECT_EQ(qs(eval + 500, eval + 501, 1), eval + 500);
}

TEST(Quiesce, QuietChecksByDepth) {
    // Ra8 mates: found exactly when quiet checks are generated.
    const char* fen = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";
    struct Case {
        int depth, alpha;   // alpha as an offset from eval
        bool checks;
    } cases[] = {{1, -100, true}, {0, -100, true}, {0, 60, true},   {-1, -100, true}, {-1, 50, true},
                 {-1, 51, false}, {-2, 0, true},   {-2, 60, false}, {-3, -100, false}};
    for (const Case& c : cases) {
        fresh_position(fen);
        const int eval = current->eval;
        const int v = qs(eval + c.alpha, MATE, c.depth);
        if (c.checks)
            EXPECT_EQ(v, MATE - 1) << "depth " << c.depth << " alpha eval + " << c.alpha;
        else
            EXPECT_LT(v, MATE_BOUND) << "depth " << c.depth << " alpha eval + " << c.alpha;
    }
}

TEST(Quiesce, CheckmatedInTheQuiescence) {
    fresh_position(START_FEN);
    play("f2f3 e7e5 g2g4 d8h4");
    EXPECT_EQ(qs(-MATE, MATE, 1), 4 - MATE);
    EXPECT_EQ(qs_evasions(-MATE, MATE, 1), 4 - MATE);
}

TEST(Quiesce, EvasionLadderRaisesTheMatedFloor) {
    // No evasion at all: the result is the last ladder step taken.
    struct Case {
        int alpha;      // offset from eval
        int expected;   // offset from eval, or 0 for the mated score
        bool mated;
    } cases[] = {{-11, 0, true},       {-10, -10, false},   {199, -10, false},  {200, 200, false},
                 {500, 500, false},    {700, 700, false},   {1399, 700, false}, {1400, 1400, false}};
    for (const Case& c : cases) {
        fresh_position(START_FEN);
        play("f2f3 e7e5 g2g4 d8h4");
        const int eval = current->eval;
        const int v = qs_evasions(eval + c.alpha, eval + c.alpha + 1, 1);
        EXPECT_EQ(v, c.mated ? 4 - MATE : eval + c.expected) << "alpha eval + " << c.alpha;
    }
}

TEST(Quiesce, StoresAtDepthOneButNotInCheck) {
    fresh_position(BLOCKED);
    const int eval = current->eval;
    qs(eval + 100, eval + 101, -2);
    const TtEntry* e = main_entry();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->upper_depth, 1);
    EXPECT_EQ(e->upper_score, eval + 3);

    fresh_position("4k3/8/8/8/8/8/3q4/4K3 w - - 0 1");
    qs(-100, 100, 1);
    EXPECT_EQ(main_entry(), nullptr);
}

}  // namespace
