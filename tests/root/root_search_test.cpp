/*
 * Tests the two halves of the root: building the table of legal root moves, and searching that
 * table with a given window. Each case sets up a position with fresh_game, calls build and then,
 * where a score matters, search, which takes its moves from root_moves. Results are read from
 * globals such as root_best_move and from the first record of ply_stack. previous_score is also
 * global, so the cases that expect a real score set it before searching.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/make_move.h"
#include "engine/position_command.h"
#include "root/iterate.h"
#include "root/root_search.h"
#include "root/root_test_support.h"
#include "search/conventions.h"
#include "search/tt.h"

namespace {

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

Move mv(const char* text) { return text_to_move(text); }

// The evaluation comes first because it fills the attack sets that move generation reads.
void build() {
    evaluate_position();
    if (side_to_move() == White) build_root_moves<White>(); else build_root_moves<Black>();
}

int search(int alpha, int beta, int depth) {
    return side_to_move() == White ? root_search<White>(alpha, beta, depth) : root_search<Black>(alpha, beta, depth);
}

// Walks to the zero move that ends the table instead of using root_move_count, so the end mark is
// tested along with the moves.
std::vector<std::string> root_texts() {
    std::vector<std::string> out;
    for (int i = 0; root_moves[i].move; ++i) {
        char text[8];
        move_to_text(root_moves[i].move, text);
        out.push_back(text);
    }
    return out;
}

bool has(const std::vector<std::string>& v, const char* s) { return std::find(v.begin(), v.end(), s) != v.end(); }

TEST(BuildRootMoves, AllLegalMovesWithTheHashMoveFirst) {
    fresh_game(START);
    build();
    EXPECT_EQ(root_move_count, 20);
    EXPECT_EQ(root_moves[20].move, 0u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(root_moves[i].order, 0);
    const auto before = root_texts();

    tt_store_lower(mv("d2d4"), 10, 4);
    build();
    auto after = root_texts();
    ASSERT_EQ(after.size(), 20u);
    EXPECT_EQ(after[0], "d2d4");
    // The others keep the picker's order.
    std::vector<std::string> rest = before;
    rest.erase(std::find(rest.begin(), rest.end(), "d2d4"));
    EXPECT_EQ(std::vector<std::string>(after.begin() + 1, after.end()), rest);
    // The whole entry word is compared, so the key bits above the move must be zero as well.
    EXPECT_EQ(entry_word(ply_stack[0].moves[0]), mv("d2d4")) << "the list is also left in the root record";
    EXPECT_EQ(entry_word(ply_stack[0].moves[20]), 0u);

    // A deeper PV entry overrides the main-table move, a shallower one not.
    pv_store(mv("c2c4"), 0, 4, 0, 0);
    // Depth 4 only ties with the main-table entry stored above, and a tie keeps d2d4. Depth 5 is
    // enough to replace it.
    build();
    EXPECT_EQ(root_texts()[0], "d2d4");
    pv_store(mv("c2c4"), 0, 5, 0, 0);
    build();
    EXPECT_EQ(root_texts()[0], "c2c4");
}

TEST(BuildRootMoves, SearchMovesRestrictTheTable) {
    fresh_game(START);
    search_moves[0] = mv("g1f3");
    search_moves[1] = mv("e2e4");
    // Not a legal move here, so it must drop out of the table although it is listed.
    search_moves[2] = mv("e2e5");
    search_move_count = 3;
    search_moves_active = 1;
    tt_store_lower(mv("e2e4"), 10, 4);
    build();
    // The hash move leads although g1f3 was listed first: the list only filters the moves and does
    // not order them.
    EXPECT_EQ(root_texts(), (std::vector<std::string>{"e2e4", "g1f3"}));

    search_move_count = 0;
    build();
    EXPECT_EQ(root_move_count, 0) << "an active empty list leaves no move";
    // The filter is global; left active with no moves, it would empty the tables of later tests.
    search_moves_active = 0;
}

TEST(BuildRootMoves, DropsPinnedAndEnPassantRankMoves) {
    // The bishop on d2 may only move along the d-file line, i.e. not at all.
    fresh_game("3rk3/8/8/8/8/8/3B4/3K4 w - - 0 1");
    build();
    for (const auto& m : root_texts()) EXPECT_NE(m.substr(0, 2), "d2") << m;
    EXPECT_FALSE(has(root_texts(), "d2e3"));
    EXPECT_TRUE(has(root_texts(), "d1c1"));
    EXPECT_EQ(root_move_is_legal<White>(mv("d2e3")), 0);

    // b5xc6 e.p. would open the fifth rank between the rook and the king.
    fresh_game("7k/8/8/KPp4r/8/8/8/8 w - c6 0 1");
    // Without the en passant square b5c6 would be missing for the wrong reason, and the checks
    // below would prove nothing.
    ASSERT_EQ(ply_stack[0].ep_square, C6);
    build();
    EXPECT_FALSE(has(root_texts(), "b5c6"));
    // The push leaves the pawn on c5 between rook and king. Only the en passant capture takes both
    // pawns off the rank at once.
    EXPECT_TRUE(has(root_texts(), "b5b6"));
    EXPECT_EQ(root_move_is_legal<White>(make_move_value(B5, C6, FLAG_EP)), 0);

    // Without the rook the capture is fine.
    fresh_game("7k/8/8/KPp5/8/8/8/8 w - c6 0 1");
    build();
    EXPECT_TRUE(has(root_texts(), "b5c6"));
}

TEST(BuildRootMoves, NoMovesWhenMatedOrStalemated) {
    fresh_game("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
    build();
    EXPECT_EQ(root_move_count, 0);
    // The position is checkmate, yet the result is 0 and not a mate score, so this value alone
    // does not tell mate from stalemate.
    EXPECT_EQ(search(-MATE, MATE, 4), 0) << "an empty table scores 0";
    fresh_game("7k/8/6QK/8/8/8/8/8 b - - 0 1");
    build();
    EXPECT_EQ(root_move_count, 0);
}

TEST(RootSearch, OrderKeysRankTheNewLeaderFirst) {
    // Only Qxd5 wins the rook; it is placed second in the table.
    fresh_game("3k4/8/8/3r4/8/8/8/3QK3 w - - 0 1");
    build();
    const Move win = mv("d1d5");
    ASSERT_EQ(root_moves[0].move, win) << "the only capture comes first from the picker";
    // With the winning move second, the search has to change its leader partway through, which is
    // what the order keys record.
    std::swap(root_moves[0], root_moves[1]);
    const Move first = root_moves[0].move;
    const Move after_win = root_moves[2].move;
    previous_score = -MATE;

    const int score = search(-MATE, MATE, 4);
    EXPECT_GT(score, 300);
    EXPECT_EQ(root_best_move, win);
    EXPECT_EQ(root_best_score, score);
    EXPECT_EQ(ply_stack[0].best_move, win);
    EXPECT_EQ(best_changed, 1);
    EXPECT_EQ(first_move_held, 0);
    EXPECT_EQ(root_moves[0].move, first) << "the table keeps its order during the iteration";
    EXPECT_EQ(root_moves[0].order, 2);
    EXPECT_EQ(root_moves[1].order, 2 + 3) << "searched + 3 for the second move tried";
    EXPECT_EQ(root_moves[2].order, 1) << "the move after a zero-window success";
    EXPECT_EQ(root_moves[2].move, after_win);
    for (int i = 3; root_moves[i].move; ++i) EXPECT_EQ(root_moves[i].order, 0);

    // The next iteration starts with the leader, then the old first move.
    search(-MATE, MATE, 4);
    // The keys left behind were 2, 5 and 1, then zeros. Sorted from high to low at the start of
    // this search, they put the capture first, the old first move second and the move after the
    // capture third.
    EXPECT_EQ(root_moves[0].move, win);
    EXPECT_EQ(root_moves[0].order, 2);
    EXPECT_EQ(root_moves[1].move, first);
    EXPECT_EQ(root_moves[2].move, after_win);
}

TEST(RootSearch, FailHardBelowAndStoresTheRootResult) {
    fresh_game("3k4/8/8/3r4/8/8/8/3QK3 w - - 0 1");
    build();
    previous_score = -MATE;
    const int exact = search(-MATE, MATE, 4);
    // If exact were 500, the window would be 600 to 700 and the result 600, the lower edge and not
    // the true score.
    EXPECT_EQ(search(exact + 100, exact + 200, 4), exact + 100) << "nothing beats alpha: alpha comes back";
    EXPECT_EQ(failed_low, 1);

    const int high = search(exact - 200, exact - 100, 4);
    // With the same 500 the window is 300 to 400, and the result may lie above 400, so only a
    // lower limit is checked.
    EXPECT_GE(high, exact - 100);
    const TtEntry* e = tt_probe(ply_stack[0].key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->move, mv("d1d5"));
}

TEST(RootSearch, RepeatedOrFiftyMoveRootIsStillSearched) {
    // A queen up at a root that repeats the position four plies back: the
    // game goes on, so the root is searched and keeps its advantage.
    fresh_game("4k3/8/8/8/8/8/8/Q3K3 w - - 0 1");
    const char* moves[4] = {"e1e2", "e8d8", "e2e1", "d8e8"};
    for (const char* t : moves) {
        evaluate_position();
        make_move_any(text_to_move(t));
        // The record reached by the move becomes the new root, so each move is played from the
        // bottom of the stack, as in a game, and not as a step inside a search.
        ply_stack[0] = *current;
        current = ply_stack;
    }
    ASSERT_EQ(ply_stack[0].fifty, 4);
    build();
    previous_score = -MATE;
    // Cleared so that the count below shows a tree was searched and the score was not returned at
    // once.
    nodes = 0;
    EXPECT_GT(search(-MATE, MATE, 6), 500);
    EXPECT_GT(nodes, 0u);

    // Past the fifty-move limit every reply is a draw, but the root still
    // searches and names a move.
    fresh_game("4k3/8/8/8/8/8/8/Q3K3 w - - 0 1");
    build();
    previous_score = -MATE;
    // The counter runs in single plies, four after the four moves above, so 101 is past the 100
    // plies of the fifty-move rule. It is set after build, just before the search.
    ply_stack[0].fifty = 101;
    // Cleared so that a move found here afterwards must come from this search.
    root_best_move = 0;
    EXPECT_EQ(search(-MATE, MATE, 4), 0);
    EXPECT_NE(root_best_move, 0);
}

TEST(RootSearch, FindsMateInOne) {
    fresh_game("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    build();
    previous_score = -MATE;
    // Mate scores shrink by one for each ply to the mate, so mate by the first move is MATE - 1.
    EXPECT_EQ(search(-MATE, MATE, 4), MATE - 1);
    EXPECT_EQ(root_best_move, mv("a1a8"));
}

}  // namespace
