// The principal-variation search: mates, stalemates and the PV hash.
#include "search/search_test_support.h"

namespace {

// Four plies, after which White is to move and mated by the queen on h4.
constexpr const char* FOOLS_MATE = "f2f3 e7e5 g2g4 d8h4";
constexpr const char* STALEMATE = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";

// A mated node scores its distance from the root, ply - MATE. That value comes back unclamped
// although it lies far below alpha.
TEST(SearchPv, CheckmateScoresThePlyEvenBelowAlpha) {
    fresh_position("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
    EXPECT_EQ(pv(-100, 100, 4), -MATE);

    // The same mate reached by playing the moves stands at ply 4 instead of ply 0, so the score
    // becomes 4 - MATE whatever depth is asked for.
    fresh_position(START_FEN);
    play(FOOLS_MATE);
    ASSERT_EQ(current_ply(), 4);
    EXPECT_EQ(pv(-100, 100, 4), 4 - MATE);
    EXPECT_EQ(pv(-100, 100, 12), 4 - MATE);
}

TEST(SearchPv, StalemateIsADrawAtAnyDepthInBothTables) {
    fresh_position(STALEMATE);
    EXPECT_EQ(pv(-100, 100, 6), 0);
    const TtEntry* e = main_entry();
    ASSERT_NE(e, nullptr);
    // Depth 127 on both bounds lets the draw satisfy a later probe at any ordinary search depth.
    EXPECT_EQ(e->lower_depth, 127);
    EXPECT_EQ(e->upper_depth, 127);
    EXPECT_EQ(e->lower_score, 0);
    EXPECT_EQ(e->upper_score, 0);
    EXPECT_EQ(e->move, 0);
    const PvEntry* p = pv_probe(current->key);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->depth, 127);
    EXPECT_EQ(p->move, 0);
    EXPECT_EQ(p->score, 0);
}

TEST(SearchPv, StalemateOverwritesAnEarlierPvEntry) {
    fresh_position(STALEMATE);
    // The planted entry, depth 40 against the 6 asked for, would answer with 250. Switching the
    // option off forces a search, whose depth 127 record is deep enough to replace it.
    pv_store(mv("h8h7"), 250, 40, 0, 0);
    pv_hash_option = 0;
    EXPECT_EQ(pv(-100, 100, 6), 0);
    const PvEntry* p = pv_probe(current->key);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->depth, 127);
    EXPECT_EQ(p->move, 0);
    EXPECT_EQ(p->score, 0);
}

TEST(SearchPv, FindsAMateInOne) {
    struct Case {
        const char* fen;
        const char* mate;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "a1a8"},
        {"r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", "a8a1"},
        {"7k/8/6K1/8/8/8/8/1Q6 w - - 0 1", "b1b8"},
    };
    for (const Case& c : cases) {
        // Each depth starts from cleared tables, so no result of a shallower run can answer. The
        // mated side stands at ply 1 and scores 1 - MATE, which is MATE - 1 for the side that
        // mates.
        for (int depth : {2, 4, 6}) {
            fresh_position(c.fen);
            EXPECT_EQ(pv(-MATE, MATE, depth), MATE - 1) << c.fen << " depth " << depth;
            EXPECT_EQ(current->best_move, mv(c.mate)) << c.fen;
        }
    }
}

TEST(SearchPv, FindsAMateInTwo) {
    fresh_position("r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1");
    // The mating move is the third ply (d5f6, g7f6, c4f7), hence MATE - 3.
    EXPECT_EQ(pv(-MATE, MATE, 8), MATE - 3);
    EXPECT_EQ(current->best_move, mv("d5f6"));
}

TEST(SearchPv, ADeepEnoughPvEntryAnswersWithTheOptionOn) {
    const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq - 0 3";
    fresh_position(fen);
    // Depth 10 equals the depth requested below, which is enough. The zero node count shows that
    // the stored score was returned without making a move.
    pv_store(mv("e5d4"), 37, 10, 0, 0);
    EXPECT_EQ(pv(-100, 100, 10), 37);
    EXPECT_EQ(current->best_move, mv("e5d4"));
    EXPECT_EQ(nodes, 0u);
    // The entry is copied into the main table as both bounds.
    const TtEntry* e = main_entry();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->lower_score, 37);
    EXPECT_EQ(e->upper_score, 37);
    EXPECT_EQ(e->lower_depth, 10);
    EXPECT_EQ(e->upper_depth, 10);
    EXPECT_EQ(e->move, mv("e5d4"));
}

TEST(SearchPv, AShallowPvEntryOrTheOptionOffSearches) {
    const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq - 0 3";
    fresh_position(fen);
    pv_store(mv("e5d4"), 37, 6, 0, 0);
    pv(-100, 100, 8);
    EXPECT_GT(nodes, 0u);

    fresh_position(fen);
    pv_store(mv("e5d4"), 37, 10, 0, 0);
    // This entry is deep enough, so only the option can cause the search. It has to be cleared
    // after fresh_position, which sets it to 1.
    pv_hash_option = 0;
    pv(-100, 100, 8);
    EXPECT_GT(nodes, 0u);
}

TEST(SearchPv, ResultIsNeverBelowAlphaAfterAFullSearch) {
    const char* fen = "r2q1rk1/ppp2ppp/2n1bn2/3pp3/1bPP4/2N1PN2/PP1BBPPP/R2QK2R w KQ - 0 8";
    // The windows run from well below to well above a plausible score, so both ends of the clamp
    // are exercised. Unlike the mate above, a node with legal moves may not return less than
    // alpha.
    for (int alpha : {-500, 0, 300, 900}) {
        fresh_position(fen);
        EXPECT_GE(pv(alpha, alpha + 100, 8), alpha) << alpha;
    }
}

}  // namespace
