#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/make_move.h"
#include "engine/output.h"
#include "engine/position_command.h"
#include "platform/clock.h"
#include "root/iterate.h"
#include "root/root_search.h"
#include "root/root_test_support.h"
#include "search/conventions.h"
#include "search/tt.h"

namespace {

std::string score_text(int score) {
    char out[24];
    format_score(score, out);
    return out;
}

TEST(FormatScore, MateArithmetic) {
    const struct {
        int score;
        const char* text;
    } cases[] = {
        {MATE - 1, "mate 1"},      {MATE - 2, "mate 1"},      {MATE - 3, "mate 2"},
        {MATE - 4, "mate 2"},      {-(MATE - 1), "mate -1"},  {-(MATE - 2), "mate -1"},
        {-(MATE - 4), "mate -2"},  {30000, "cp 30000"},       {-30000, "cp -30000"},
        {30001, "mate 1380"},      {-30001, "mate -1380"},    {0, "cp 0"},
        {-45, "cp -45"},
    };
    for (const auto& c : cases) EXPECT_EQ(score_text(c.score), c.text) << c.score;
}

// Plays a move in notation on the board (not copied to the root).
Move play(const char* text) {
    evaluate_position();
    const Move m = text_to_move(text);
    make_move_any(m);
    return m;
}

// Plays the moves as a search would and takes them back.
void play_and_take_back(const std::string& moves) {
    std::vector<Move> made;
    std::istringstream in(moves);
    for (std::string t; in >> t;) made.push_back(play(t.c_str()));
    for (auto m = made.rbegin(); m != made.rend(); ++m) unmake_move_any(*m);
}

std::string pv_string() {
    std::string s;
    for (int i = 0; i < 65 && pv_moves[i]; ++i) {
        char text[8];
        move_to_text(pv_moves[i], text);
        if (!s.empty()) s += ' ';
        s += text;
    }
    return s;
}

std::string walk(int limit) {
    pv_limit = limit;
    pv_length = 0;
    std::memset(pv_moves, 0, sizeof pv_moves);
    extract_pv();
    return pv_string();
}

// Stores a hash move for the current position as a lower bound.
void store(const char* text, int depth) {
    evaluate_position();
    tt_store_lower(text_to_move(text), 0, depth);
}

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST(ExtractPv, FollowsTheHashAndLeavesTheBoard) {
    fresh_game(START);
    const uint64_t root_key = current->key;
    store("e2e4", 5);
    const Move a = play("e2e4");
    store("e7e5", 5);
    const Move b = play("e7e5");
    store("g1f3", 5);
    unmake_move_any(b);
    unmake_move_any(a);

    EXPECT_EQ(walk(64), "e2e4 e7e5 g1f3");
    EXPECT_EQ(pv_length, 3);
    EXPECT_EQ(current, ply_stack);
    EXPECT_EQ(current->key, root_key);
    EXPECT_EQ(walk(2), "e2e4 e7e5") << "pv_limit bounds the walk";
}

TEST(ExtractPv, TakesTheDeepestEntryAndADeeperPvEntry) {
    fresh_game(START);
    store("d2d4", 5);
    pv_store(text_to_move("c2c4"), 0, 5, 0, 0);
    EXPECT_EQ(walk(1), "d2d4") << "a PV entry of equal depth does not replace the main entry";
    pv_store(text_to_move("g1f3"), 0, 6, 0, 0);
    EXPECT_EQ(walk(1), "g1f3");
}

TEST(ExtractPv, EndsAtARepetition) {
    fresh_game(START);
    ply_stack[0].fifty = 10;
    Move made[4];
    const char* shuffle[4] = {"g1f3", "b8c6", "f3g1", "c6b8"};
    for (int i = 0; i < 4; ++i) {
        store(shuffle[i], 5);
        made[i] = play(shuffle[i]);
    }
    for (int i = 3; i >= 0; --i) unmake_move_any(made[i]);
    EXPECT_EQ(walk(64), "g1f3 b8c6 f3g1 c6b8");

    EXPECT_EQ(pv_length, 4);
    ply_stack[0].fifty = 0;
    EXPECT_EQ(walk(64), "g1f3 b8c6 f3g1 c6b8 g1f3") << "the test starts once the counter exceeds 4";
}

TEST(ExtractPv, RefusesUnplayableHashMoves) {
    // The bishop on d2 is pinned by the rook on d8; a hash entry naming a
    // move off the line, or a move that is not there at all, ends the line.
    fresh_game("3rk3/8/8/8/8/8/3B4/3K4 w - - 0 1");
    const uint64_t key = current->key;
    store("d2e3", 5);
    EXPECT_EQ(walk(64), "");
    store("a1a8", 6);
    EXPECT_EQ(walk(64), "");
    EXPECT_EQ(current->key, key);
    store("d1c1", 7);
    EXPECT_EQ(walk(1), "d1c1");

    // In check, a move that leaves the king attacked passes the pin filter
    // but is no legal move; so is a king step along the checking line and a
    // promotion flag on a pawn step short of the last rank.
    fresh_game("4k3/8/8/8/8/8/3P4/r3K3 w - - 0 1");
    store("d2d3", 5);
    EXPECT_EQ(walk(64), "");
    store("e1f1", 6);
    EXPECT_EQ(walk(64), "");
    fresh_game("4k3/8/8/8/8/8/3P4/4K3 w - - 0 1");
    evaluate_position();
    tt_store_lower(text_to_move("d2d3") | FLAG_PROMO_Q, 0, 5);
    EXPECT_EQ(walk(64), "");
}

TEST(PrintInfo, BoundWordsAndFields) {
    fresh_game(START);
    root_best_move = text_to_move("e2e4");
    verbose = 1;
    // Nothing searched in this iteration: no seldepth (the walk along the
    // line does not count as one).
    begin_seldepth_iteration();
    const auto lines = capture_lines([] {
        const int scores[] = {100, 0, 50, MATE - 3};
        for (int s : scores) print_info(7, 0, 100, s);
    });
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(starts_with(lines[0], "info depth 7 score cp 100 lowerbound nodes ")) << lines[0];
    EXPECT_TRUE(starts_with(lines[1], "info depth 7 score cp 0 upperbound nodes ")) << lines[1];
    EXPECT_TRUE(starts_with(lines[2], "info depth 7 score cp 50 nodes ")) << lines[2];
    EXPECT_TRUE(starts_with(lines[3], "info depth 7 score mate 2 lowerbound nodes ")) << lines[3];
    for (const auto& l : lines) {
        // hashfull and time come after nps and before the pv, which stays last.
        ASSERT_NE(l.find(" nps "), std::string::npos) << l;
        EXPECT_LT(l.find(" nps "), l.find(" hashfull ")) << l;
        EXPECT_LT(l.find(" hashfull "), l.find(" time ")) << l;
        EXPECT_LT(l.find(" time "), l.find(" pv ")) << l;
    }
    for (const auto& l : lines) EXPECT_EQ(l.substr(l.size() - 8), " pv e2e4");

    verbose = 0;
    EXPECT_TRUE(capture_lines([] { print_info(7, 0, 100, 50); }).empty());
    verbose = 1;
}

TEST(PrintInfo, SeldepthIsTheDeepestPlyOfTheIterationOverAllProcesses) {
    fresh_game(START);
    root_best_move = text_to_move("e2e4");
    const auto seldepth = [] {
        const auto lines = capture_lines([] { print_info(3, -MATE, MATE, 10); });
        const size_t at = lines.at(0).find(" seldepth ");
        return at == std::string::npos ? -1 : std::atoi(lines[0].c_str() + at + 10);
    };
    begin_seldepth_iteration();
    play_and_take_back("e2e4 e7e5 g1f3");
    EXPECT_EQ(seldepth(), 3) << "a line three plies deep";
    play_and_take_back("d2d4");
    EXPECT_EQ(seldepth(), 3) << "the deepest, not the last";

    // A helper's deepest ply of this iteration counts; one of an earlier
    // iteration does not.
    const uint32_t it = shared_area->iteration;
    shared_area->slots[2].reached = (it << 8) | 9;
    shared_area->slots[3].reached = ((it - 1) << 8) | 20;
    EXPECT_EQ(seldepth(), 9);

    begin_seldepth_iteration();
    EXPECT_EQ(seldepth(), -1) << "a new iteration that has searched nothing yet";
    shared_area->slots[2].reached = 0;
    shared_area->slots[3].reached = 0;
}

// The report of a search that left root_best_move and root_best_score, as
// the driver composes and prints it.
std::vector<std::string> report() {
    return capture_lines([] {
        compose_best_move();
        report_best_move();
    });
}

void searched(const char* best, int score, int bound, const char* settled, int depth) {
    root_best_move = best ? text_to_move(best) : 0;
    root_best_score = score;
    root_best_bound = bound;
    settled_move = settled ? text_to_move(settled) : 0;
    finished_depth = depth;
}

TEST(ReportBestMove, FinalLineQuotesTheMovePlayed) {
    fresh_game(START);
    verbose = 1;
    {
        const Move a = play("e2e4");
        store("c7c5", 4);
        unmake_move_any(a);
    }
    const struct {
        int score, bound;
        const char* settled;
        const char* score_text;
    } cases[] = {
        {37, 0, "e2e4", " score cp 37 nodes "},
        {MATE - 1, 0, "e2e4", " score mate 1 nodes "},
        {-(MATE - 4), 0, "e2e4", " score mate -2 nodes "},
        {37, 1, "e2e4", " score cp 37 lowerbound nodes "},       // failed high
        {37, 0, "d2d4", " score cp 37 lowerbound nodes "},       // took the lead, iteration unfinished
        {NO_SCORE, 0, nullptr, " nodes "},                        // nothing searched to an end
    };
    for (const auto& c : cases) {
        searched("e2e4", c.score, c.bound, c.settled, 9);
        bestmove_owed = 1;
        const auto lines = report();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_TRUE(starts_with(lines[0], "info depth 9 seldepth ")) << lines[0];
        EXPECT_NE(lines[0].find(c.score_text), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(" time "), std::string::npos) << lines[0];
        EXPECT_TRUE(ends_with(lines[0], " pv e2e4 c7c5")) << lines[0];
        EXPECT_EQ(lines[1], "bestmove e2e4 ponder c7c5");
        EXPECT_EQ(bestmove_owed, 0);
    }
}

TEST(ReportBestMove, NothingWhenNoBestmoveIsOwed) {
    fresh_game(START);
    searched("e2e4", 60, 0, "e2e4", 5);
    bestmove_owed = 0;
    EXPECT_TRUE(report().empty()) << "an idle stop prints nothing";
    bestmove_owed = 1;
    EXPECT_EQ(report().size(), 2u);
    EXPECT_TRUE(capture_lines([] { report_best_move(); }).empty()) << "a second report owes nothing";
}

TEST(ReportBestMove, NoPonderWithoutAHashMove) {
    fresh_game(START);
    searched("d2d4", 10, 0, "d2d4", 3);
    bestmove_owed = 1;
    const auto lines = report();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(ends_with(lines[0], " pv d2d4")) << lines[0];
    EXPECT_EQ(lines[1], "bestmove d2d4");
}

TEST(ReportBestMove, NoneWhenThereIsNoPlayableMove) {
    const struct {
        const char* fen;
        const char* final_line;
    } cases[] = {
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "info depth 0 score mate 0"},   // mated
        {"7k/8/6QK/8/8/8/8/8 b - - 0 1", "info depth 0 score cp 0"},        // stalemate
    };
    for (const auto& c : cases) {
        fresh_game(c.fen);
        searched(nullptr, MATE - 1, 0, nullptr, 12);   // what an older search left
        bestmove_owed = 1;
        const auto lines = report();
        ASSERT_EQ(lines.size(), 2u) << c.fen;
        EXPECT_EQ(lines[0], c.final_line);
        EXPECT_EQ(lines[1], "bestmove (none)");
    }

    // A stored move that cannot be played in this position is never printed;
    // the position has legal moves (a searchmoves list left none), so no
    // score is claimed.
    fresh_game(START);
    searched(nullptr, 0, 0, nullptr, 0);
    root_best_move = make_move_value(E2, E5);
    bestmove_owed = 1;
    const auto lines = report();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "bestmove (none)");
}

TEST(ReportBestMove, SilentWithVerboseOffButStillChargesTheClock) {
    fresh_game(START);
    verbose = 0;
    searched("e2e4", 0, 0, "e2e4", 1);
    cpu_time_clock = 5000;
    cpu_time_increment = 100;
    start_tick = tick_ms() - 1000;
    bestmove_owed = 1;
    EXPECT_TRUE(report().empty());
    EXPECT_GE(cpu_time_clock, 4090);
    EXPECT_LE(cpu_time_clock, 4100);
    cpu_time_clock = 50;
    bestmove_owed = 1;
    report();
    EXPECT_EQ(cpu_time_clock, 100) << "the clock never falls below one increment";

    // Nothing owed, or a clock not yet set: no bookkeeping.
    report();
    EXPECT_EQ(cpu_time_clock, 100);
    cpu_time_clock = 0x1fffffff;
    bestmove_owed = 1;
    report();
    EXPECT_EQ(cpu_time_clock, 0x1fffffff);
    verbose = 1;
}

TEST(PrintMultipv, LinesInOrderWithTheDepthBeforeForUnsearchedOnes) {
    fresh_game(START);
    multipv = 3;
    std::memset(multipv_lines, 0, sizeof multipv_lines);
    multipv_lines[0] = {uint16_t(text_to_move("e2e4")), 30};
    multipv_lines[1] = {uint16_t(text_to_move("d2d4")), -5};
    multipv_lines[2] = {uint16_t(text_to_move("g1f3")), MATE - 1};
    multipv_lines[3] = {uint16_t(text_to_move("c2c4")), 0};
    const auto lines = capture_lines([] { print_multipv(9, 1); });
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(starts_with(lines[0], "info multipv 1 depth 9 score cp 30 nodes ")) << lines[0];
    EXPECT_TRUE(starts_with(lines[1], "info multipv 2 depth 9 score cp -5 nodes ")) << lines[1];
    EXPECT_TRUE(starts_with(lines[2], "info multipv 3 depth 8 score mate 1 nodes ")) << lines[2];
    for (const auto& l : lines) EXPECT_NE(l.find(" time "), std::string::npos) << l;
    EXPECT_EQ(lines[2].substr(lines[2].size() - 8), " pv g1f3");

    multipv = 1000;
    EXPECT_EQ(capture_lines([] { print_multipv(9, 5); }).size(), 4u) << "the list's end mark bounds the lines";
    multipv = 0;
    EXPECT_TRUE(capture_lines([] { print_multipv(9, 5); }).empty());

    // At the first depth a line not yet searched has no score to show.
    multipv = 3;
    EXPECT_EQ(capture_lines([] { print_multipv(1, 0); }).size(), 1u);
    multipv = 1;
}

}  // namespace
