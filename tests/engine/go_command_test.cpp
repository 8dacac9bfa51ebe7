/*
 * Runs whole go commands and checks both the limits they set and the lines they print. Each test
 * sets up a position with fresh_game, passes a command line to go, and then reads the engine's
 * global state, which still holds what that search left. The cases cover the order of keywords,
 * odd or missing numbers, restricted move lists, and positions without a legal move.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/go_command.h"
#include "engine/output.h"
#include "engine/position_command.h"
#include "root/iterate.h"
#include "root/root_search.h"
#include "root/root_test_support.h"
#include "search/conventions.h"

namespace {

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// go_command takes no argument and finds its text in input_line, so the line has to be copied
// there before the call.
std::vector<std::string> go(const char* line) {
    std::strcpy(input_line, line);
    return capture_lines([] { go_command(); });
}

int count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const auto& l : lines) n += starts_with(l, prefix);
    return n;
}

// The later keyword wins: depth after a clock makes the search infinite in time, yet hard_limit
// keeps the value worked out from the clock. Depth 2 becomes max_depth 6 and depth 1 becomes 4,
// that is 2 * depth + 2.
TEST(GoCommand, DepthAfterAClockRemovesTheClock) {
    fresh_game(START);
    const auto lines = go("go wtime 10000 btime 10000 depth 2");
    EXPECT_EQ(infinite, 1);
    EXPECT_EQ(max_depth, 6);
    EXPECT_EQ(hard_limit, 3000) << "the clock is still allocated";
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(starts_with(lines.back(), "bestmove ")) << lines.back();
    EXPECT_EQ(count_prefix(lines, "info depth "), 3) << "two iterations and the final line";
    EXPECT_EQ(search_running, 0);
    EXPECT_EQ(bestmove_owed, 0);
}

TEST(GoCommand, AClockAfterDepthBringsItBack) {
    fresh_game(START);
    // Set above one so that the drop to a single line can be seen.
    multipv = 3;
    const auto lines = go("go depth 2 wtime 10000 btime 10000 winc 100 binc 100 movestogo 20");
    EXPECT_EQ(infinite, 0);
    EXPECT_EQ(max_depth, 6);
    EXPECT_EQ(hard_limit, 3000);
    // With 20 moves to go the divisor is 19, and the integer division gives 10900 / 19 = 573.
    EXPECT_EQ(soft_limit, (9000 + 19 * 100) / 19);
    EXPECT_EQ(multipv, 1) << "a timed go drops to one line";
    EXPECT_TRUE(starts_with(lines.back(), "bestmove ")) << lines.back();
}

TEST(GoCommand, BlackUsesItsOwnClock) {
    // Black is to move and the clocks differ widely, so using White's would show. A clock of 4000
    // gives 1000 and the 10000 above gives 3000, both a third of the clock less 1000.
    fresh_game("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    go("go wtime 100000 btime 4000 winc 0 binc 0 depth 1");
    EXPECT_EQ(hard_limit, 1000);
}

TEST(GoCommand, DepthsClampAndKeywordsWithoutNumbersAreIgnored) {
    fresh_game(START);
    auto lines = go("go depth 0");
    EXPECT_EQ(max_depth, 4);
    EXPECT_TRUE(starts_with(lines.back(), "bestmove ")) << lines.back();

    // The only legal move mates: the search ends with the mate it has shown,
    // long before the largest depth.
    fresh_game("6bk/7p/8/8/8/n1b5/PQ6/K7 w - - 0 1");
    // The number does not fit in 64 bits, so it must be clamped and must not wrap round to a small
    // depth.
    lines = go("go depth 99999999999999999999");
    EXPECT_EQ(max_depth, 127) << "63 plies and beyond end like any depth limit";
    EXPECT_EQ(last_depth, 14);
    EXPECT_EQ(lines.back(), "bestmove b2c3");

    fresh_game(START);
    // The first depth is followed by a keyword, which must still be read as one, and the last by
    // nothing. Neither sets a limit, so max_depth stays at 128, one above the largest value a
    // depth can give.
    lines = go("go depth movetime 50 depth");
    EXPECT_EQ(max_depth, 128);
    EXPECT_EQ(movetime_mode, 1);
    EXPECT_EQ(hard_limit, 50);
    EXPECT_TRUE(starts_with(lines.back(), "bestmove ")) << lines.back();
}

TEST(GoCommand, SearchMovesEndAtTheFirstOtherToken) {
    fresh_game(START);
    auto lines = go("go searchmoves e2e4 d2d4 depth 1");
    EXPECT_EQ(search_moves_active, 1);
    EXPECT_EQ(search_move_count, 2);
    EXPECT_EQ(max_depth, 4);
    EXPECT_EQ(root_move_count, 2);
    EXPECT_TRUE(lines.back() == "bestmove e2e4" || lines.back() == "bestmove d2d4") << lines.back();

    fresh_game(START);
    // d2d4 comes after the list has ended and is skipped, so b1c3 takes index 1.
    go("go searchmoves g1f3 e2 d2d4 wtime 5000 depth 1 searchmoves b1c3");
    EXPECT_EQ(search_move_count, 2) << "e2 ends the list; a second searchmoves appends";
    EXPECT_EQ(search_moves[1], text_to_move("b1c3"));
    EXPECT_EQ(root_move_count, 2);

    fresh_game(START);
    // No rook move a1a8 is possible at the start, so the root list is empty and the answer is none
    // although the position has legal moves.
    lines = go("go searchmoves a1a8 depth 3");
    EXPECT_EQ(root_move_count, 0);
    EXPECT_EQ(lines.back(), "bestmove (none)");
}

TEST(GoCommand, NodeLimitEndsTheSearch) {
    fresh_game(START);
    const auto lines = go("go nodes 20000");
    EXPECT_EQ(node_limit, 20000u);
    EXPECT_EQ(infinite, 1);
    // The search may run past the limit before it stops, but by fewer than 5000 nodes.
    EXPECT_GE(total_node_count(), 20000u);
    EXPECT_LT(total_node_count(), 25000u);
    EXPECT_TRUE(starts_with(lines.back(), "bestmove ")) << lines.back();
}

TEST(GoCommand, MateLimitStopsAtTheMate) {
    fresh_game("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    const auto lines = go("go mate 1");
    EXPECT_EQ(mate_limit, 1);
    EXPECT_EQ(max_depth, 6);
    EXPECT_EQ(last_depth, 2) << "the first iteration already finds the mate";
    EXPECT_EQ(lines.back(), "bestmove a1a8");
}

TEST(GoCommand, WildNumbersStillEnd) {
    fresh_game(START);
    // White is to move, so the negative clock counts and leaves no time at all; a move must still
    // be named.
    const auto lines = go("go wtime -5 btime 99999999999 winc -999999999999 movestogo -3");
    EXPECT_EQ(hard_limit, 0);
    EXPECT_TRUE(starts_with(lines.back(), "bestmove ")) << lines.back();
}

TEST(GoCommand, NoLegalMoveAnswersNoneOnlyWhenTheGoIsFinite) {
    // The first position is checkmate and the second stalemate; both get the same answer.
    fresh_game("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(go("go wtime 1000 btime 1000").back(), "bestmove (none)");
    fresh_game("7k/8/6QK/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(go("go depth 5").back(), "bestmove (none)");

    fresh_game("7k/8/6QK/8/8/8/8/8 b - - 0 1");
    // An infinite go holds its answer back: the search is over, but bestmove_owed stays 1 until
    // report_best_move prints the line.
    const auto lines = go("go infinite");
    EXPECT_EQ(count_prefix(lines, "bestmove"), 0);
    EXPECT_EQ(bestmove_owed, 1);
    EXPECT_EQ(search_running, 0);
    EXPECT_EQ(capture_lines([] { report_best_move(); }).back(), "bestmove (none)") << "as on stop";
}

}  // namespace
