// The search's report lines as a GUI reads them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "session/session_support.h"

namespace {

// Asks for three lines at once and checks each "info multipv" line word by word before it reads
// any number from it, so the std::stoi below works on text whose form is already known.
TEST(OutputSession, MultiPvLines) {
    EngineProcess e;
    handshake(e);
    e.send("setoption name MultiPV value 3");
    e.send("position startpos moves d2d4");
    e.send("go depth 5");
    auto lines = e.read_until("bestmove ", 20000);
    ASSERT_TRUE(lines);
    // Indexed by the line number 1 to 3, with slot 0 unused. The range assertion in the loop has
    // to stay ahead of the increment, or a line number of 4 would write past the array.
    int depth5[4] = {};
    std::vector<std::string> last_three;
    for (const auto& l : *lines) {
        if (!begins(l, "info multipv ")) continue;
        ASSERT_TRUE(matches_words(l, {"info", "multipv", "#", "depth", "#", "score", "cp|mate", "#", "nodes", "#",
                                      "nps", "#", "hashfull", "#", "time", "#", "pv", "moves"}))
            << l;
        const auto w = split(l);
        const int line_number = std::stoi(w[2]);
        ASSERT_TRUE(line_number >= 1 && line_number <= 3) << l;
        if (w[4] == "5") ++depth5[line_number];
        last_three.push_back(l);
        if (last_three.size() > 3) last_three.erase(last_three.begin());
    }
    EXPECT_GT(depth5[1], 0);
    EXPECT_GT(depth5[3], 0);
    ASSERT_EQ(last_three.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(begins(last_three[i], "info multipv " + std::to_string(i + 1) + " depth 5 "));
    // The prefix leaves out the multipv lines, where "multipv" follows "info", so only the plain
    // report lines are counted.
    EXPECT_EQ(count_begins(*lines, "info depth 5"), 2) << "the iteration and the final line";
    // The first line's move is the one played.
    const std::string first_pv = last_three[0].substr(last_three[0].find(" pv ") + 4, 4);
    // Compared as a prefix because a ponder move may follow.
    EXPECT_TRUE(begins(lines->back(), "bestmove " + first_pv)) << lines->back();
}

TEST(OutputSession, PrincipalVariationLinesAndMateInTwo) {
    EngineProcess e;
    handshake(e);
    // 1. Kb6 Kb8 2. Rh8 mate, or 1. Kc7 Ka7 2. Ra1 mate.
    e.send("position fen k7/8/2K5/8/8/8/8/7R w - - 0 1");
    e.send("go depth 8");
    auto lines = e.read_until("bestmove ", 20000);
    ASSERT_TRUE(lines);
    std::string last_pv_line;
    for (const auto& l : *lines) {
        if (!begins(l, "info depth ") || l.find(" pv ") == std::string::npos) continue;
        ASSERT_TRUE(matches_words(l, {"info", "depth", "#", "seldepth", "#", "score", "cp|mate", "#", "?lowerbound",
                                      "?upperbound", "nodes", "#", "nps", "#", "hashfull", "#", "time", "#", "pv", "moves"}))
            << l;
        EXPECT_GE(std::stoi(split(l)[2]), 7) << "on a pipe the lines start at depth 7";
        last_pv_line = l;
    }
    ASSERT_FALSE(last_pv_line.empty());
    EXPECT_NE(last_pv_line.find(" score mate 2 "), std::string::npos) << last_pv_line;
    // " pv " is four characters long, so the text starts at the first move. A mate in two is three
    // plies: two White moves with one Black reply between them.
    const std::string pv = last_pv_line.substr(last_pv_line.find(" pv ") + 4);
    EXPECT_TRUE(pv == "c6b6 a8b8 h1h8" || pv == "c6c7 a8a7 h1a1") << last_pv_line;
    // With pv "c6b6 a8b8 h1h8", characters 0 to 3 give c6b6 and 5 to 8 give a8b8, so the line is
    // "bestmove c6b6 ponder a8b8". The offsets hold because no move here is a promotion.
    EXPECT_EQ(lines->back(), "bestmove " + pv.substr(0, 4) + " ponder " + pv.substr(5, 4));
    // Stops before " nodes " because the counters after it may differ between the two lines.
    const auto score_of = [](const std::string& l) {
        const size_t from = l.find(" score ");
        return from == std::string::npos ? l : l.substr(from, l.find(" nodes ") - from);
    };
    EXPECT_EQ(score_of((*lines)[lines->size() - 2]), score_of(last_pv_line)) << "the final line repeats the score";
}

}  // namespace
