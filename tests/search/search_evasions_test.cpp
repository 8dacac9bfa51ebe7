// The zero-window search in check: the forced-reply extension and the hash
// move that does not answer the check.
#include <algorithm>

#include "search/search_test_support.h"

namespace {

// White in check by the queen on d2; Kxd2 is the only evasion.
constexpr const char* ONE_EVASION = "4k3/8/8/8/8/7b/3q4/R3K3 w - - 0 1";

// Depth of the main-table entry after making m.
int child_entry_depth(Move m) {
    make_move_any(m);
    const TtEntry* e = main_entry();
    const int d = e ? std::max(e->lower_depth, e->upper_depth) : -1;
    unmake_move_any(m);
    return d;
}

TEST(SearchZwEvasions, ASingleEvasionIsSearchedAtTheNodesDepth) {
    fresh_position(ONE_EVASION);
    const Move reply = mv("e1d2");
    make_move_any(reply);
    const int child_eval = static_eval_now();
    unmake_move_any(reply);
    // The child's window lies just above its evaluation: neither static
    // pruning nor the null move ends it, so it stores a bound at its depth.
    const int beta = -(child_eval + 60) + 1;
    for (int depth : {4, 6}) {
        fresh_position(ONE_EVASION);
        zw_evasions(beta, depth);
        EXPECT_EQ(child_entry_depth(reply), depth);
    }
}

TEST(SearchZwEvasions, AHashMoveThatLeavesTheKingInCheckIsDiscarded) {
    // Ra8 is pseudo-legal and gives check, but leaves the white king attacked.
    const Move bad = mv("a1a8");
    // Reference run: the same evaluation of Ra8 first, so that both runs
    // have learned the same gain for it.
    fresh_position(ONE_EVASION);
    make_move_any(bad);
    evaluate_position();
    unmake_move_any(bad);
    nodes = 0;
    const int plain = zw_evasions(-200, 6);
    const uint64_t plain_nodes = nodes;

    fresh_position(ONE_EVASION);
    EXPECT_EQ(zw_evasions(-200, 6, bad), plain);
    EXPECT_EQ(nodes, plain_nodes + 1) << "made once, then taken back";
}

TEST(SearchZwEvasions, DeepLowerBoundRaisesTheFloorOfAMate) {
    fresh_position(START_FEN);
    play("f2f3 e7e5 g2g4 d8h4");
    // A stored lower bound with a move, deep enough and not a mate score.
    tt_store_lower(mv("e1f2"), -700, 8);
    EXPECT_EQ(zw_evasions(-600, 6), -700);
    EXPECT_EQ(zw_evasions(-800, 6), -700) << "a lower bound at beta ends the node";
}

}  // namespace
