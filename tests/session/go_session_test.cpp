// Whole go commands over pipes: limits that end by themselves, searches
// that wait for "stop" or "ponderhit", and commands during a search.
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "session/session_support.h"

namespace {

TEST(GoSession, DepthEndsWithABestmove) {
    EngineProcess e;
    handshake(e);
    e.send("position startpos moves e2e4 e7e5");
    e.send("go depth 6");
    auto lines = e.read_until("bestmove ", 20000);
    ASSERT_TRUE(lines);
    EXPECT_GE(count_begins(*lines, "info depth 6"), 1);
    EXPECT_EQ(count_begins(*lines, "info depth 7"), 0);
    EXPECT_TRUE(begins((*lines)[lines->size() - 2], "info depth 6 ")) << (*lines)[lines->size() - 2];
}

TEST(GoSession, MoveTimeIsKept) {
    EngineProcess e;
    handshake(e);
    e.send("position startpos");
    const long long start = now_ms();
    e.send("go movetime 300");
    ASSERT_TRUE(e.read_until("bestmove ", 5000));
    const long long took = now_ms() - start;
    EXPECT_GE(took, 290);
    // Room for a slow machine (the sanitizer build on two processors); a
    // search that ignored the move time would run to its depth limit.
    EXPECT_LE(took, 300 + 700);
}

// Move Overhead comes off the clock and the move time: the bestmove arrives
// before the clock is spent, and well before the time the search would take
// without it (a move time is used to its end, and one move to go on 5 s lets
// the iterations run past 666 ms).
TEST(GoSession, MoveOverheadLeavesTimeForTheLine) {
    const struct {
        int overhead;
        const char* go;
        long long before_ms;
    } cases[] = {
        {900, "go wtime 1000 btime 1000", 1000},
        {950, "go movetime 1000", 900},
        {5000, "go movetime 1000", 900},
        {4900, "go wtime 5000 btime 5000 movestogo 1", 600},
    };
    for (const auto& c : cases) {
        EngineProcess e;
        handshake(e);
        e.send("setoption name Move Overhead value " + std::to_string(c.overhead));
        e.send("position startpos");
        e.send("isready");
        ASSERT_TRUE(e.read_until("readyok", 5000));
        const long long start = now_ms();
        e.send(c.go);
        auto lines = e.read_until("bestmove ", 5000);
        ASSERT_TRUE(lines) << c.go;
        EXPECT_LT(now_ms() - start, c.before_ms) << c.overhead << " " << c.go;
        const auto words = split(lines->back());
        ASSERT_GE(words.size(), 2u);
        EXPECT_TRUE(is_move_text(words[1])) << lines->back();
    }
}

TEST(GoSession, InfiniteWaitsForStopAndIsreadyIsAnsweredMeanwhile) {
    EngineProcess e;
    handshake(e);
    e.send("position startpos");
    e.send("go infinite");
    EXPECT_EQ(count_begins(e.drain(400), "bestmove"), 0);

    long long start = now_ms();
    e.send("isready");
    auto ready = e.read_until("readyok", 2000);
    ASSERT_TRUE(ready);
    EXPECT_LE(now_ms() - start, 200);
    EXPECT_EQ(count_begins(*ready, "bestmove"), 0);

    start = now_ms();
    e.send("stop");
    ASSERT_TRUE(e.read_until("bestmove ", 2000));
    EXPECT_LE(now_ms() - start, 200);
}

TEST(GoSession, PonderWaitsForPonderhit) {
    EngineProcess e;
    handshake(e);
    e.send("setoption name Ponder value true");
    e.send("position startpos moves e2e4");
    e.send("go ponder wtime 3000 btime 3000");
    EXPECT_EQ(count_begins(e.drain(600), "bestmove"), 0) << "a ponder search never ends by itself";
    e.send("ponderhit");
    ASSERT_TRUE(e.read_until("bestmove ", 3000));
}

TEST(GoSession, NodesEndsByItself) {
    EngineProcess e;
    handshake(e);
    e.send("position startpos");
    e.send("go nodes 20000");
    auto lines = e.read_until("bestmove ", 10000);
    ASSERT_TRUE(lines);
    const std::string& last_info = (*lines)[lines->size() - 2];
    unsigned long long n = 0;
    const size_t at = last_info.find(" nodes ");
    ASSERT_NE(at, std::string::npos) << last_info;
    ASSERT_EQ(std::sscanf(last_info.c_str() + at, " nodes %llu", &n), 1) << last_info;
    EXPECT_GE(n, 20000u);
    EXPECT_LT(n, 25000u);
}

// A go line with words it cannot use names them in one info string, before
// the search, and carries out the rest: a limit left ends the search by
// itself, without one it waits for stop.
TEST(GoSession, IgnoredWordsAreNamedAndTheRestIsCarriedOut) {
    const struct {
        const char* line;
        const char* note;   // null: none
        bool ends_by_itself;
        const char* bestmove;
    } cases[] = {
        {"go movetim 1000", "info string go: unknown word movetim ignored", false, "bestmove "},
        {"go wibble", "info string go: unknown word wibble ignored", false, "bestmove "},
        {"go depth x", "info string go: depth ignored: x is not a number", false, "bestmove "},
        {"go depth infinite", "info string go: depth ignored: no number follows", false, "bestmove "},
        {"go movetim 1000 depth 2", "info string go: unknown word movetim ignored", true, "bestmove "},
        {"go depth 2 wtime", "info string go: wtime ignored: no number follows", true, "bestmove "},
        {"go nodes -x 5 depth 2 \x01\x7f",
         "info string go: nodes ignored: -x is not a number; unknown word 5 ignored; unknown word ?? ignored", true,
         "bestmove "},
        {"go searchmoves e2e4 zz depth 2", "info string go: unknown word zz ignored", true, "bestmove e2e4"},
        {"go depth 2", nullptr, true, "bestmove "},
    };
    EngineProcess e;
    handshake(e);
    for (const auto& c : cases) {
        e.send("position startpos");
        e.send(c.line);
        if (!c.ends_by_itself) e.send("isready");
        auto lines = e.read_until(c.ends_by_itself ? "bestmove " : "readyok", 10000);
        ASSERT_TRUE(lines) << c.line;
        const auto notes = [&] {
            std::vector<std::string> found;
            for (const auto& l : *lines)
                if (begins(l, "info string ")) found.push_back(l);
            return found;
        }();
        if (c.note) {
            ASSERT_EQ(notes.size(), 1u) << c.line;
            EXPECT_EQ(notes[0], c.note);
            EXPECT_EQ((*lines)[0], c.note) << "before the search";
        } else {
            EXPECT_TRUE(notes.empty()) << c.line << ": " << notes[0];
        }
        if (c.ends_by_itself) {
            EXPECT_TRUE(begins(lines->back(), c.bestmove)) << c.line << ": " << lines->back();
        } else {
            EXPECT_EQ(count_begins(e.drain(200), "bestmove"), 0) << c.line << ": no limit is left";
            e.send("stop");
            lines = e.read_until("bestmove ", 5000);
            ASSERT_TRUE(lines) << c.line;
            EXPECT_TRUE(begins(lines->back(), c.bestmove)) << c.line << ": " << lines->back();
        }
    }

    // Many bad words: one line still, cut short, and the depth still acts.
    std::string line = "go";
    for (int i = 0; i < 200; ++i) line += " wibble";
    e.send(line + " depth 1");
    auto lines = e.read_until("bestmove ", 10000);
    ASSERT_TRUE(lines);
    const std::string& note = (*lines)[0];
    EXPECT_TRUE(begins(note, "info string go: unknown word wibble ignored; unknown word wibble ignored; ")) << note;
    EXPECT_EQ(note.substr(note.size() - 4), " ...");
    EXPECT_LT(note.size(), 600u);
    EXPECT_EQ(count_begins(*lines, "info string "), 1);
}

TEST(GoSession, StrayStopPrintsNoSecondBestmove) {
    EngineProcess e;
    handshake(e);
    e.send("position startpos");
    e.send("go depth 4");
    ASSERT_TRUE(e.read_until("bestmove ", 10000));
    e.send("stop");
    e.send("ponderhit");
    e.send("isready");
    auto lines = e.read_until("readyok", 2000);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->size(), 1u) << "neither a bestmove nor a final line: nothing is owed";
}

TEST(GoSession, DeepDepthOnAMateInOneEnds) {
    // A back-rank mate among many moves, and a pinned queen whose only move
    // takes the bishop with mate: the depth limit is never reached, the mate
    // ends the search.
    const char* cases[][2] = {{"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "bestmove a1a8"},
                              {"6bk/7p/8/8/8/n1b5/PQ6/K7 w - - 0 1", "bestmove b2c3"}};
    for (auto& c : cases) {
        EngineProcess e;
        handshake(e);
        e.send(std::string("position fen ") + c[0]);
        e.send("go depth 70");
        auto lines = e.read_until("bestmove ", 20000);
        ASSERT_TRUE(lines) << c[0];
        EXPECT_EQ(lines->back(), c[1]);
        EXPECT_EQ(count_begins(*lines, "info depth 64"), 0);
    }
}

TEST(GoSession, SingleLegalMoveAnswersAtOnce) {
    EngineProcess e;
    handshake(e);
    e.send("position fen 7k/8/8/8/8/8/r7/K1r5 w - - 0 1");
    e.send("go wtime 60000 btime 60000");
    auto lines = e.read_until("bestmove ", 5000);
    ASSERT_TRUE(lines);
    EXPECT_EQ(count_begins(*lines, "info depth 6 seldepth "), 2);
    EXPECT_EQ(count_begins(*lines, "info depth "), 3) << "depth 2 of the search, the depth-6 line, the final line";
    EXPECT_TRUE(begins(lines->back(), "bestmove a1a2")) << lines->back();
}

TEST(GoSession, NoLegalMoveAnswersNone) {
    EngineProcess e;
    handshake(e);
    // Checkmated, with a depth limit: at once.
    e.send("position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
    e.send("go depth 5");
    auto lines = e.read_until("bestmove", 3000);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->back(), "bestmove (none)");

    // Stalemated, with a clock: at once.
    e.send("position fen 7k/8/6QK/8/8/8/8/8 b - - 0 1");
    e.send("go wtime 1000 btime 1000");
    lines = e.read_until("bestmove", 3000);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->back(), "bestmove (none)");

    // Infinite: only on stop.
    e.send("go infinite");
    EXPECT_EQ(count_begins(e.drain(300), "bestmove"), 0);
    e.send("stop");
    lines = e.read_until("bestmove", 3000);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->back(), "bestmove (none)");
}

TEST(GoSession, NewGameDuringASearchEndsItFirst) {
    EngineProcess e;
    handshake(e);
    e.send("position startpos moves e2e4");
    e.send("go infinite");
    e.drain(200);
    e.send("ucinewgame");
    auto lines = e.read_until("bestmove ", 2000);
    ASSERT_TRUE(lines);
    // Back at the start position after the reset.
    e.send("go depth 1");
    lines = e.read_until("bestmove ", 5000);
    ASSERT_TRUE(lines);
    const std::string& move = lines->back();
    EXPECT_TRUE(move[10] == '2' || move[10] == '1') << "a white move from the start position: " << move;
}

// The node count of the final line of a go depth search in the session.
std::string searched_nodes(EngineProcess& e, const std::string& go) {
    e.send("position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 1");
    e.send(go);
    const auto lines = e.read_until("bestmove ", 30000);
    if (!lines || lines->size() < 2) return "no bestmove";
    const std::vector<std::string> words = split((*lines)[lines->size() - 2]);
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == "nodes") return words[i + 1];
    return "no nodes in " + (*lines)[lines->size() - 2];
}

// A fresh game leaves nothing of earlier searches in either hash table,
// whatever replaced or cleared them: the next search counts exactly the
// nodes a new engine counts.
TEST(GoSession, NewGameSearchesAsANewEngine) {
    const std::string go = "go depth 9";
    std::string fresh;
    {
        EngineProcess e;
        handshake(e);
        e.send("setoption name Threads value 1");
        e.send("setoption name Hash value 2");
        fresh = searched_nodes(e, go);
    }
    const std::vector<std::vector<std::string>> cases = {
        {"setoption name Hash value 2", "ucinewgame"},
        {"setoption name Hash value 2", "setoption name Hash value 4", "setoption name Hash value 2", "ucinewgame"},
        {"setoption name Hash value 2", "bench 2", "ucinewgame"},
        {"setoption name Hash value 1024", "setoption name Hash value 2", "ucinewgame"},
    };
    for (const auto& steps : cases) {
        EngineProcess e;
        handshake(e);
        e.send("setoption name Threads value 1");
        e.send("setoption name Hash value 8");
        searched_nodes(e, "go depth 8");
        for (const std::string& step : steps) e.send(step);
        e.send("isready");
        ASSERT_TRUE(e.read_until("readyok", 30000)) << steps.front();
        EXPECT_EQ(searched_nodes(e, go), fresh) << steps.size() << " steps, first " << steps.front();
    }
}

// A repeated game position, or one past the fifty-move limit, is not the end
// of the game: the engine must search it and answer with a searched move.
// Below the root the same positions are draws, so the search chooses.
TEST(GoSession, RepeatedAndFiftyMoveRootsAreSearched) {
    std::string shuffle;
    for (int i = 0; i < 25; ++i) shuffle += " g1f3 g8f6 f3g1 f6g8";
    const struct {
        const char* what;
        std::string position;
        const char* go;
        const char* score;   // the final line's score, or nullptr for any
        const char* best;    // the bestmove, or nullptr for any legal one
        bool pawn_push;      // the bestmove must push a White pawn from its start
    } cases[] = {
        {"twofold repetition", "position startpos moves g1f3 g8f6 f3g1 f6g8", "go depth 10", nullptr, nullptr, false},
        {"repetition under a clock", "position startpos moves e2e4 e7e5 g1f3 b8c6 f3g1 c6b8",
         "go wtime 10000 btime 10000", nullptr, nullptr, false},
        // 102 reversible plies: only a pawn move keeps the game alive, and
        // White, a queen up, takes one rather than the draw.
        {"fifty-move counter above 100",
         "position fen rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves" + shuffle + " g1f3 g8f6",
         "go depth 8", nullptr, nullptr, true},
        // A queen and two rooks down, White's best is the perpetual check
        // that repeats the position.
        {"repeating is best", "position fen r4r1k/8/7Q/8/8/8/q4PPP/6K1 b - - 0 1 moves h8g8 h6g6 g8h8 g6h6 h8g8",
         "go depth 12", "score cp 0 ", "h6g6", false},
    };
    for (const auto& c : cases) {
        EngineProcess e;
        handshake(e);
        e.send("setoption name Threads value 1");
        const std::set<std::string> legal = legal_moves(e, c.position);
        e.send(c.go);
        auto lines = e.read_until("bestmove ", 20000);
        ASSERT_TRUE(lines) << c.what;
        const std::string& final_line = (*lines)[lines->size() - 2];
        const auto words = split(final_line);
        const auto at = std::find(words.begin(), words.end(), "nodes");
        ASSERT_TRUE(at != words.end() && at + 1 != words.end()) << c.what << ": " << final_line;
        EXPECT_GT(std::stoll(*(at + 1)), 0) << c.what << ": " << final_line;
        EXPECT_NE(final_line.find(" score "), std::string::npos) << c.what << ": " << final_line;
        EXPECT_NE(final_line.find(" pv "), std::string::npos) << c.what << ": " << final_line;
        if (c.score) {
            EXPECT_NE(final_line.find(c.score), std::string::npos) << c.what << ": " << final_line;
        }
        const std::string best = split(lines->back())[1];
        EXPECT_EQ(legal.count(best), 1u) << c.what << ": " << lines->back();
        if (c.best) {
            EXPECT_EQ(best, c.best) << c.what;
        }
        if (c.pawn_push) {
            EXPECT_TRUE(best[0] == best[2] && best[1] == '2' && (best[3] == '3' || best[3] == '4'))
                << c.what << ": " << lines->back();
        }
    }
}

}  // namespace
