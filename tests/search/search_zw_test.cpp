// The zero-window search: its static pruning, razoring, null move, hash
// cutoffs, fail-hard clamp, stalemate, futility floor and the killer and
// history updates at cutoffs.
#include "movegen/history.h"
#include "movegen/picker.h"
#include "search/search_test_support.h"

namespace {

constexpr const char* FOOLS_MATE_MOVES = "f2f3 e7e5 g2g4 d8h4";

// White to move, no black pawn near promotion.
constexpr const char* QUIET = "r2q1rk1/ppp2ppp/2n1bn2/3pp3/1bPP4/2N1PN2/PP1BBPPP/R2QK2R w KQ - 0 8";
// The same with a black pawn on a2, its seventh rank, the square ahead held by
// White's rook: static pruning is off, the null move still allowed.
constexpr const char* BLACK_PAWN_ON_A2 = "r2q1rk1/1pp2ppp/2n1bn2/3pp3/1bPP4/2N1PN2/pP1BBPPP/R2QK2R w K - 0 8";

TEST(SearchZw, StaticPruningUpToDepth13) {
    for (int depth : {2, 7, 13}) {
        fresh_position(QUIET);
        const int v = current->eval - 16 * depth - 90;
        EXPECT_EQ(zw(v, depth), v) << depth;
        EXPECT_EQ(zw(v - 40, depth), v) << "returned unclamped";
        EXPECT_EQ(nodes, 0u);
        // Not at one point more.
        fresh_position(QUIET);
        zw(v + 1, depth);
        EXPECT_GT(nodes, 0u) << depth;
    }
}

TEST(SearchZw, NoStaticPruningAtDepth14) {
    fresh_position(QUIET);
    const int v = current->eval - 16 * 14 - 90;
    zw(v, 14);
    EXPECT_GT(nodes, 0u);
}

TEST(SearchZw, NoStaticPruningAgainstAPawnOnItsSeventhRank) {
    fresh_position(BLACK_PAWN_ON_A2);
    const int v = current->eval - 16 * 13 - 90;
    zw(v, 13);
    EXPECT_GT(nodes, 0u);
}

TEST(SearchZw, RazoringAtDepth3) {
    // Nothing to capture or check: the quiescence value is the stand pat or
    // its capture-target ladder, and razoring returns the larger of that and
    // eval + 50.
    const char* blocked = "4k3/8/8/3p4/3P4/8/8/4K3 w - - 0 1";
    struct Case {
        int beta, expected;   // offsets from eval
    } cases[] = {{51, 50}, {200, 50}, {201, 200}, {600, 500}};
    for (int depth : {2, 3}) {
        for (const Case& c : cases) {
            fresh_position(blocked);
            const int eval = current->eval;
            EXPECT_EQ(zw(eval + c.beta, depth), eval + c.expected) << "beta eval + " << c.beta;
            EXPECT_EQ(nodes, 0u);
        }
    }

    // A hanging queen: the quiescence value is higher and is returned.
    const char* hanging = "4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1";
    fresh_position(hanging);
    const int q = qs(current->eval + 50, current->eval + 51, 1, SF_PROBE);
    ASSERT_GT(q, current->eval + 50);
    fresh_position(hanging);
    EXPECT_EQ(zw(current->eval + 51, 3), q);
}

TEST(SearchZw, NoRazoringAtDepth4) {
    const char* blocked = "4k3/8/8/3p4/3P4/8/8/4K3 w - - 0 1";
    fresh_position(blocked);
    zw(current->eval + 51, 4);
    EXPECT_GT(nodes, 0u);
}

// Whether the node ended on a null move: a lower bound without a move at the
// node's depth.
bool null_move_cutoff(int depth) {
    const TtEntry* e = main_entry();
    return e && e->move == 0 && e->lower_depth == depth;
}

TEST(SearchZw, NullMoveNeedsAPieceAndABetaAboveMinus30000) {
    // White: king and pawns only; Black's a2 pawn keeps static pruning off.
    const char* pawns_only = "4k3/8/8/8/8/8/pP6/K7 w - - 0 1";
    const char* with_knight = "4k3/8/8/8/8/8/pP6/K6N w - - 0 1";
    struct Case {
        const char* fen;
        int beta;
        bool null_move;
    } cases[] = {
        {with_knight, -29999, true},
        {with_knight, -MATE_BOUND, false},
        {pawns_only, -29999, false},
    };
    for (const Case& c : cases) {
        fresh_position(c.fen);
        const int v = zw(c.beta, 6);
        EXPECT_GE(v, c.beta) << c.fen;
        EXPECT_EQ(null_move_cutoff(6), c.null_move) << c.fen << " beta " << c.beta;
        if (c.null_move) {
            EXPECT_EQ(main_entry()->lower_score, v);
        }
    }
}

TEST(SearchZw, NullMoveResultIsNotClamped) {
    // A queen up at depth 14: the null move holds and its fail-soft value
    // comes back as it is, above beta.
    fresh_position("4k3/pppp4/8/8/8/8/PPPP4/3QK3 w - - 0 1");
    const int beta = current->eval - 300;
    const int v = zw(beta, 14);
    ASSERT_TRUE(null_move_cutoff(14));
    EXPECT_GT(v, beta);
    EXPECT_EQ(main_entry()->lower_score, v);
}

TEST(SearchZw, NullMoveSkippedBelowAFlag) {
    fresh_position("4k3/8/8/8/8/8/pP6/K6N w - - 0 1");
    zw(-29999, 6, SF_SKIP_NULL);
    EXPECT_FALSE(null_move_cutoff(6));
}

TEST(SearchZw, NullMoveAgainstAPawnAboutToPromoteOnlyFromDepth10) {
    // Black's c2 pawn can step to c1.
    const char* fen = "4k3/8/8/8/8/8/2p5/K6N w - - 0 1";
    fresh_position(fen);
    zw(-29999, 8);
    EXPECT_FALSE(null_move_cutoff(8));
    fresh_position(fen);
    zw(-29999, 10);
    EXPECT_TRUE(null_move_cutoff(10));
}

TEST(SearchZw, HashBoundsEndTheNodeUnclamped) {
    fresh_position(QUIET);
    tt_store_lower(mv("e1g1"), 500, 12);
    EXPECT_EQ(zw(100, 12), 500);
    EXPECT_EQ(current->best_move, mv("e1g1"));
    EXPECT_EQ(nodes, 0u);

    fresh_position(QUIET);
    tt_store_upper(-500, 12);
    EXPECT_EQ(zw(100, 12), -500);
    EXPECT_EQ(nodes, 0u);

    // Too shallow: searched.
    fresh_position(QUIET);
    tt_store_upper(-500, 10);
    zw(100, 12);
    EXPECT_GT(nodes, 0u);
}

TEST(SearchZw, FailHardFromDepth10) {
    // Betas above eval + 3 (no null move) and far from static pruning.
    for (int margin : {10, 60, 150, 400}) {
        fresh_position(QUIET);
        const int beta = current->eval + margin;
        const int v = zw(beta, 10);
        EXPECT_TRUE(v == beta - 1 || v == beta) << "margin " << margin << " gave " << v - beta;
    }
}

TEST(SearchZw, StalemateOnlyWithoutFutility) {
    // Black to move is stalemated; White's a7 pawn keeps static pruning off.
    const char* fen = "7k/P4Q2/6K1/8/8/8/8/8 b - - 0 1";
    fresh_position(fen);
    EXPECT_EQ(zw(-20000, 4), 0);
    const TtEntry* e = main_entry();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->lower_depth, 127);
    EXPECT_EQ(e->upper_depth, 127);
    EXPECT_EQ(e->lower_score, 0);
    EXPECT_EQ(e->upper_score, 0);

    // Far below beta the node only looks at captures and checks; finding
    // none is no stalemate: the futility floor eval + 32 * depth + 200.
    fresh_position(fen);
    const int eval = current->eval;
    EXPECT_EQ(zw(eval + 400, 4), eval + 32 * 4 + 200);
    // Between the two futility values: the first one, eval + 70 + 8 * depth.
    fresh_position(fen);
    EXPECT_EQ(zw(eval + 110, 4), eval + 70 + 8 * 4);
}

TEST(SearchZw, CheckmateThroughTheInCheckSearch) {
    fresh_position(START_FEN);
    play(FOOLS_MATE_MOVES);
    EXPECT_EQ(zw(0, 4), 4 - MATE);
    EXPECT_EQ(zw(0, 12), 4 - MATE);
}

// Back rank: Ra8 mates; every other quiet move is pruned at depth 2.
constexpr const char* BACK_RANK = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";

TEST(SearchZw, QuietCutoffUpdatesKillersAndHistory) {
    fresh_position(BACK_RANK);
    const Move mate = mv("a1a8");
    const int beta = current->eval + 50;
    // King moves first in the quiet stage: they fail the futility test.
    const Square king_targets[] = {F1, H1};
    for (Square to : king_targets) history[WHITE_KING][to] = 0x0202;
    current->killers[0] = mv("a1a2");
    ASSERT_GE(zw(beta, 2), beta);
    EXPECT_EQ(current->best_move, mate);
    EXPECT_EQ(current->killers[0], mate);
    EXPECT_EQ(current->killers[1], mv("a1a2"));
    EXPECT_EQ(history[WHITE_ROOK][A8], 0x0102);

    // Every quiet move handed out before the mate in the quiet stage has one
    // more try; the mate's own entry is not among them.
    ASSERT_EQ(current->pick_stage, STAGE_QUIETS);
    const int first = current->quiet_start, own = current->pick_cursor - 1;
    ASSERT_EQ(current->moves[own].move, mate);
    ASSERT_GE(own - first, 2) << "the king moves came first";
    for (int i = first; i < own; ++i) {
        const Move m = current->moves[i].move;
        const uint16_t h = history[pos.board[move_from(m)]][move_to(m)];
        const uint16_t before = is_king(pos.board[move_from(m)]) && (move_to(m) == F1 || move_to(m) == H1) ? 0x0202 : 0x0001;
        EXPECT_EQ(h, before + 1) << "entry " << i;
    }
}

TEST(SearchZw, HashMoveCutoffAndKeptKillers) {
    fresh_position(BACK_RANK);
    const Move mate = mv("a1a8");
    const int beta = current->eval + 50;
    current->killers[0] = mv("a1a2");
    ASSERT_GE(zw(beta, 2, mate | SF_KEEP_KILLERS), beta);
    EXPECT_EQ(current->best_move, mate);
    EXPECT_EQ(current->killers[0], mv("a1a2")) << "SF_KEEP_KILLERS";
    EXPECT_EQ(history[WHITE_ROOK][A8], 0x0102);
    EXPECT_EQ(nodes, 1u) << "only the hash move was made";
    const TtEntry* e = main_entry();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->move, mate);
    EXPECT_EQ(e->lower_depth, 2);
}

TEST(SearchZw, CutoffValueClampedToBetaFromDepth10) {
    fresh_position(BACK_RANK);
    const int beta = current->eval + 50;
    EXPECT_EQ(zw(beta, 10, mv("a1a8")), beta);
    EXPECT_EQ(main_entry()->lower_score, beta);
    fresh_position(BACK_RANK);
    EXPECT_EQ(zw(beta, 8, mv("a1a8")), MATE - 1);
}

}  // namespace
