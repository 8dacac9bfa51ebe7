/*
 * Runs whole go commands in process and checks both the lines they print and the globals they
 * leave behind. A typical case sets up a position with fresh_game, plants state such as last_depth
 * or a PV-hash entry, passes a command line through go and compares the captured text. Stored
 * depths count two units per printed ply, so an entry of depth 20 prints as depth 10. multipv and
 * verbose are shared globals, so a case that changes them puts them back at its end. The last case
 * skips the command and calls multipv_root_search on lines filled by hand.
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
#include "search/tt.h"

namespace {

// The command travels through the global input_line, so the lambda needs no captures. line must
// fit that buffer together with its terminating zero.
std::vector<std::string> go(const char* line) {
    std::strcpy(input_line, line);
    return capture_lines([] { go_command(); });
}

// Prefixes are plain text, so a trailing space matters: "info depth " counts bare announcements
// and full lines alike, while "info depth 2" would also count a line for depth 20.
int count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const auto& l : lines) n += starts_with(l, prefix);
    return n;
}

// Black's rook checks along the first rank; Kxa2 is the only answer.
const char* const ONE_REPLY = "7k/8/8/8/8/8/r7/K1r5 w - - 0 1";
// The queen is pinned and may only take the bishop, which mates.
const char* const ONLY_MOVE_MATES = "6bk/7p/8/8/8/n1b5/PQ6/K7 w - - 0 1";
const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST(Iterate, SingleLegalMoveAnswersAfterADepthFourSearch) {
    fresh_game(ONE_REPLY);
    // Starts away from the 128 expected below, so that value must have been written by this go.
    last_depth = 20;
    const auto lines = go("go wtime 10000 btime 10000");
    EXPECT_EQ(count_prefix(lines, "info depth 2"), 1) << "the depth-4 search announces itself";
    EXPECT_EQ(count_prefix(lines, "info depth 6 seldepth "), 2) << "the line and the final line";
    EXPECT_EQ(count_prefix(lines, "info depth "), 3);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(starts_with(lines.back(), "bestmove a1a2")) << lines.back();
    EXPECT_EQ(last_depth, 128);
    EXPECT_EQ(own_slot().busy, 0);
}

TEST(Iterate, SingleLegalMoveWithoutAClockIsSearched) {
    fresh_game(ONE_REPLY);
    const auto lines = go("go depth 3");
    // Three iterations announce themselves and the final line makes four, so a lone legal move
    // does not shorten a go that has no clock.
    EXPECT_EQ(count_prefix(lines, "info depth "), 4);
    EXPECT_TRUE(starts_with(lines.back(), "bestmove a1a2")) << lines.back();
}

TEST(Iterate, UnlimitedGoWaitsAtTheDepthLimit) {
    fresh_game(ONLY_MOVE_MATES);
    const auto lines = go("go infinite");
    EXPECT_EQ(count_prefix(lines, "bestmove"), 0);
    EXPECT_EQ(last_depth, 126);
    // The search is over but its answer is held back: nothing is running, one bestmove is owed,
    // and report_best_move prints it afterwards.
    EXPECT_EQ(search_running, 0);
    EXPECT_EQ(bestmove_owed, 1);
    const auto later = capture_lines([] { report_best_move(); });
    EXPECT_EQ(later.back(), "bestmove b2c3");
}

// A PV-hash entry for the root as a previous search would leave it.
void previous_search(int depth, int others_depth, int others_bound, int used) {
    fresh_game(START);
    // pv_store takes the bound before the depth of the other moves, the reverse of this function's
    // own parameters. A call with (20, 12, 0, 1000) stores depth 20, bound 0 and other depth 12.
    pv_store(text_to_move("e2e4"), 30, depth, others_bound, others_depth);
    last_depth = 20;
    time_used = used;
}

TEST(Iterate, PvHashInstantMoveWhenTheEffortIsThere) {
    // soft limit 59000 / 29 = 2034; a singular entry lowers it to 20 %.
    previous_search(20, 12, 0, 1000);
    // The stored depth 20 equals last_depth, so the full 1000 ms is credited. The limit is 20 % of
    // 2034, cut to 406, and 1000 beats it.
    auto lines = go("go wtime 60000 btime 60000");
    EXPECT_EQ(count_prefix(lines, "info depth "), 2) << "the entry's line and the final line";
    // A stored answer: no ply was searched, so no seldepth.
    EXPECT_TRUE(starts_with(lines[0], "info depth 10 score cp 30 nodes ")) << lines[0];
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(starts_with(lines[1], "info depth 10 score ")) << lines[1];
    EXPECT_NE(lines[1].find(" score cp 30 nodes "), std::string::npos) << lines[1];
    EXPECT_TRUE(ends_with(lines[1], " pv e2e4")) << lines[1];
    EXPECT_EQ(lines.back(), "bestmove e2e4");
    // The go overwrites both values, so the next case has to call previous_search again before it
    // can count on depth 20 and 1000 ms.
    EXPECT_EQ(last_depth, 128);
    EXPECT_EQ(time_used, 0);

    // One ply short halves the credit: 500 ms still beat 406.
    previous_search(18, 12, 0, 1000);
    lines = go("go wtime 60000 btime 60000");
    EXPECT_EQ(count_prefix(lines, "info depth "), 2);
    EXPECT_EQ(lines.back(), "bestmove e2e4");
}

TEST(Iterate, PvHashEntrySearchedOnWhenShortOfEffort) {
    // Two plies short: 250 ms credited, below the 406 ms limit.
    previous_search(16, 12, 0, 1000);
    auto lines = go("go wtime 60000 btime 60000 depth 10");
    // The entry still seeds the score and the start depth (16 + 2).
    EXPECT_TRUE(starts_with(lines[0], "info depth 8 score cp 30 nodes ")) << lines[0];
    std::vector<std::string> iterations;
    // Index 11 is the first character after "info depth ". A line with no space from there on
    // holds only the number, so "info depth 9" is kept and "info depth 8 score cp 30" is not.
    for (const auto& l : lines)
        if (starts_with(l, "info depth ") && l.find(' ', 11) == std::string::npos) iterations.push_back(l);
    // front and back are undefined on an empty vector, so the test has to stop here if nothing was
    // collected.
    ASSERT_FALSE(iterations.empty());
    EXPECT_EQ(iterations.front(), "info depth 9");
    EXPECT_EQ(iterations.back(), "info depth 10");
    EXPECT_TRUE(starts_with(lines.back(), "bestmove ")) << lines.back();

    // Not singular: the full soft limit of 2034 ms applies.
    previous_search(20, 0, 0, 1000);
    lines = go("go wtime 60000 btime 60000 movestogo 1 depth 11");
    EXPECT_GT(count_prefix(lines, "info depth "), 1);

    // An infinite go never plays at once.
    previous_search(20, 12, 0, 100000);
    lines = go("go depth 11");
    EXPECT_GT(count_prefix(lines, "info depth "), 1);
}

TEST(Iterate, AbandonedSearchRestoresTheRoot) {
    fresh_game(START);
    // The root is recorded before the go, because a search cut off in mid-tree could otherwise
    // leave a move of the tree on the board, in the key or in the repetition history.
    const uint64_t key = ply_stack[0].key;
    const Placement before = pos;
    const int history_count = key_history_count;
    const auto lines = go("go depth 30 nodes 30000");
    EXPECT_EQ(stop_requested, 1) << "the node limit jumped out of the tree";
    EXPECT_EQ(current, ply_stack);
    EXPECT_EQ(ply_stack[0].key, key);
    EXPECT_EQ(std::memcmp(&pos, &before, sizeof pos), 0);
    EXPECT_EQ(key_history_count, history_count);
    EXPECT_EQ(search_running, 0);
    EXPECT_EQ(own_slot().busy, 0);
    // The index below is an unsigned subtraction, which would wrap to a huge value with fewer than
    // two lines.
    ASSERT_GE(lines.size(), 2u);
    // The final line quotes the last finished depth and plays its first move.
    const std::string& final_line = lines[lines.size() - 2];
    EXPECT_TRUE(starts_with(final_line, "info depth ")) << final_line;
    const size_t pv = final_line.find(" pv ");
    ASSERT_NE(pv, std::string::npos) << final_line;
    // " pv " is four characters long, so pv + 4 is where the first move starts, and its four
    // characters are the from and to squares. Comparing a prefix leaves room for text after the
    // move.
    EXPECT_TRUE(starts_with(lines.back(), "bestmove " + final_line.substr(pv + 4, 4))) << lines.back();
}

TEST(Iterate, MultiPvLinesEveryIteration) {
    fresh_game(START);
    multipv = 3;
    const auto lines = go("go depth 3");
    // Three iteration lines and the final line; the "info multipv" reports do not match this
    // prefix.
    EXPECT_EQ(count_prefix(lines, "info depth "), 4);
    // Every report lists the three lines; the last one comes before the
    // final line and the bestmove.
    ASSERT_GE(lines.size(), 5u);
    // Counted from the end: n - 1 is the bestmove, n - 2 the final line, and n - 5 to n - 3 are
    // the last report.
    const size_t n = lines.size();
    EXPECT_TRUE(starts_with(lines[n - 5], "info multipv 1 depth 3 score ")) << lines[n - 5];
    EXPECT_TRUE(starts_with(lines[n - 4], "info multipv 2 depth 3 score ")) << lines[n - 4];
    EXPECT_TRUE(starts_with(lines[n - 3], "info multipv 3 depth 3 score ")) << lines[n - 3];
    EXPECT_TRUE(starts_with(lines[n - 2], "info depth 3 ")) << lines[n - 2];
    // The final line quotes line 1's score and line.
    const auto score_and_pv = [](const std::string& l) {
        // Joins the part from the score up to the node count with the part from the moves to the
        // end, leaving out the counters between them. The leading space in " pv " keeps it from
        // matching inside "multipv". A line without a score or a pv makes substr throw.
        return l.substr(l.find(" score "), l.find(" nodes ") - l.find(" score ")) + l.substr(l.find(" pv "));
    };
    EXPECT_EQ(score_and_pv(lines[n - 2]), score_and_pv(lines[n - 5]));
    EXPECT_EQ(count_prefix(lines, "info multipv 4 "), 0);
    for (int i = 1; i < 3; ++i)
        EXPECT_GE(multipv_lines[i - 1].score, multipv_lines[i].score) << "sorted by score";
    EXPECT_EQ(root_best_move, multipv_lines[0].move);
    char best[8];
    move_to_text(root_best_move, best);
    EXPECT_TRUE(starts_with(lines.back(), std::string("bestmove ") + best)) << lines.back();
    EXPECT_EQ(multipv, 3) << "an untimed go keeps the setting";
    multipv = 1;
}

TEST(Iterate, MultiPvDepthLinesEvenWhenQuiet) {
    fresh_game(START);
    multipv = 2;
    verbose = 0;
    const auto lines = go("go depth 2");
    // The whole output is compared, so with verbose at 0 the reports, the final line and the
    // bestmove are all absent.
    EXPECT_EQ(lines, (std::vector<std::string>{"info depth 1", "info depth 2"}));
    verbose = 1;
    multipv = 1;
}

TEST(Iterate, MultiPvBeyondTheOptionRangeIsSafe) {
    fresh_game(START);
    multipv = 1000;
    auto lines = go("go depth 2");
    EXPECT_EQ(count_prefix(lines, "info multipv 20 depth 2 "), 1);
    EXPECT_EQ(count_prefix(lines, "info multipv 21 "), 0);
    multipv = -5;
    lines = go("go depth 2");
    EXPECT_TRUE(starts_with(lines.back(), "bestmove ")) << lines.back();
    multipv = 1;
}

TEST(MultipvRootSearch, LaterMoveEntersAndRisesToTheFront) {
    fresh_game("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    if (side_to_move() == White) build_root_moves<White>();
    multipv = 3;
    // Zeroing the array also supplies its end mark, since a zero move ends the list when it is
    // counted below.
    std::memset(multipv_lines, 0, sizeof multipv_lines);
    const Move mate = text_to_move("a1a8");
    int n = 0;
    for (int i = 0; root_moves[i].move; ++i)
        if (root_moves[i].move != mate) multipv_lines[n++] = {uint16_t(root_moves[i].move), 0};
    // The mate goes in last. White has 17 legal moves here, so it sits at index 16, well outside
    // the three reported lines, and has to climb past all the others.
    multipv_lines[n++] = {uint16_t(mate), 0};
    const auto lines = capture_lines([] { EXPECT_EQ(multipv_root_search<White>(4), MATE - 1); });
    EXPECT_EQ(multipv_lines[0].move, mate);
    EXPECT_EQ(multipv_lines[0].score, MATE - 1);
    EXPECT_EQ(root_best_move, mate);
    EXPECT_GE(multipv_lines[1].score, multipv_lines[2].score);
    // Moving an entry to the front shifts those before it; a slip there would drop a move or write
    // one twice, and the count would no longer equal n.
    int moves = 0;
    while (multipv_lines[moves].move) ++moves;
    EXPECT_EQ(moves, n) << "no move is lost or doubled";
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(starts_with(lines.back(), "info multipv 3 depth 2 ")) << lines.back();
    // No go command runs here, so no final line or bestmove follows and the report's three lines
    // are the last ones. Depth 4 prints as 2, and MATE - 1 prints as mate 1.
    EXPECT_TRUE(starts_with(lines[lines.size() - 3], "info multipv 1 depth 2 score mate 1 ")) << lines[lines.size() - 3];
    multipv = 1;
}

}  // namespace
