// What a GUI reads of a search: the time on every scored line, the final
// line that quotes the move played, mate distances across searches, and the
// messages about option values.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "session/session_support.h"

namespace {

// The words of a line from " score " up to " nodes ".
std::string score_of(const std::string& l) {
    const size_t from = l.find(" score ");
    if (from == std::string::npos) return "";
    // Skips the leading space and stops before " nodes ", so " score mate 1 nodes 50" gives "score
    // mate 1". Without " nodes " the length is huge and substr takes the rest of the line, which
    // is how "info depth 0 score mate 0" is read. A bound word after the score stays in the
    // result.
    return l.substr(from + 1, l.find(" nodes ") - from - 1);
}

std::string pv_of(const std::string& l) {
    // The space before "pv" keeps "multipv" from matching.
    const size_t at = l.find(" pv ");
    return at == std::string::npos ? "" : l.substr(at + 4);
}

// Sends all commands, then reads up to the first bestmove, so a call should hold one go, placed
// last. On success the bestmove is the last element and the engine's final info line the one
// before it. A timeout gives an empty vector, so callers check the size before they index.
std::vector<std::string> search(EngineProcess& e, const std::vector<std::string>& commands, int timeout_ms = 20000) {
    for (const auto& c : commands) e.send(c);
    auto lines = e.read_until("bestmove", timeout_ms);
    return lines ? *lines : std::vector<std::string>{};
}

TEST(ReportSession, EveryScoredLineCarriesTheTime) {
    EngineProcess e;
    handshake(e);
    std::vector<std::string> scored;
    for (const auto& l : search(e, {"position startpos", "go depth 8"})) scored.push_back(l);
    for (const auto& l : search(e, {"setoption name MultiPV value 2", "go depth 7"})) scored.push_back(l);
    int seen = 0;
    for (const auto& l : scored) {
        if (l.find(" score ") == std::string::npos) continue;
        ++seen;
        const auto w = split(l);
        size_t t = 0;
        while (t < w.size() && w[t] != "time") ++t;
        // Also fails when the line has no "time" at all, since t then equals w.size().
        ASSERT_LT(t + 2, w.size()) << l;
        EXPECT_TRUE(is_number_text(w[t + 1])) << l;
        EXPECT_EQ(w[t + 2], "pv") << "time stands just before the pv: " << l;
    }
    // Without this count the test would pass on output that has no scored line.
    EXPECT_GT(seen, 4);
}

TEST(ReportSession, FinalLineQuotesTheMovePlayed) {
    const struct {
        const char* setup;
        const char* go;
        const char* score;   // the final line's score, or null: that of the last scored line before it
    } cases[] = {
        {"position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go depth 5", "score mate 1"},
        {"position startpos moves e2e4", "go depth 9", nullptr},
        {"position startpos moves d2d4", "go nodes 40000", nullptr},
    };
    for (const auto& c : cases) {
        // The final line must keep the same form for one line and for three: it starts with "info
        // depth" even when the search reports multipv lines.
        for (const char* mpv : {"1", "3"}) {
            EngineProcess e;
            handshake(e);
            const auto lines = search(e, {std::string("setoption name MultiPV value ") + mpv, c.setup, c.go});
            ASSERT_GE(lines.size(), 2u) << c.setup;
            const std::string& final_line = lines[lines.size() - 2];
            ASSERT_TRUE(matches_words(final_line, {"info", "depth", "#", "seldepth", "#", "score", "cp|mate", "#",
                                                   "?lowerbound", "nodes", "#", "nps", "#", "hashfull", "#", "time", "#", "pv", "moves"}))
                << final_line;
            const std::string pv = pv_of(final_line);
            EXPECT_TRUE(begins(lines.back(), "bestmove " + pv.substr(0, 4))) << final_line << " / " << lines.back();
            // One move is four characters, or five with a promotion, so a longer text has a second
            // move and the bestmove must name it as the ponder move.
            if (pv.size() > 5) {
                EXPECT_EQ(lines.back(), "bestmove " + pv.substr(0, 4) + " ponder " + pv.substr(5, 4));
            }
            if (c.score) {
                EXPECT_EQ(score_of(final_line), c.score) << final_line;
                continue;
            }
            // After a finished search the final line repeats the score of the
            // played move's last line (multi-PV: line 1).
            std::string last;
            // Leaves out the last two lines, the final line and the bestmove. Adding to i, rather
            // than subtracting from the unsigned size, avoids a wrap on a short list.
            for (size_t i = 0; i + 2 < lines.size(); ++i) {
                const std::string& l = lines[i];
                // A lowerbound or upperbound line gives only a limit on the score, not the value
                // the final line should repeat.
                if (score_of(l).empty() || l.find("bound") != std::string::npos) continue;
                if (begins(l, "info multipv ") && !begins(l, "info multipv 1 ")) continue;
                last = l;
            }
            // A node limit can cut an iteration short, so the final line may differ from the last
            // scored line; only the depth searches are compared.
            if (std::string(c.go).find("nodes") == std::string::npos) {
                EXPECT_EQ(score_of(final_line), score_of(last)) << final_line << " / " << last;
                EXPECT_EQ(pv_of(final_line).substr(0, 4), pv_of(last).substr(0, 4));
            }
            for (const auto& l : lines) EXPECT_FALSE(begins(l, "info multipv ") && l.find(" depth 0 ") != std::string::npos) << l;
        }
    }
}

TEST(ReportSession, NoLegalMoveAndIdleStop) {
    const struct {
        const char* fen;
        const char* final_line;
    } cases[] = {
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "info depth 0 score mate 0"},
        {"7k/8/6QK/8/8/8/8/8 b - - 0 1", "info depth 0 score cp 0"},
    };
    for (const auto& c : cases) {
        EngineProcess e;
        handshake(e);
        search(e, {"position startpos", "go depth 3"});   // a score of its own first
        const auto lines = search(e, {std::string("position fen ") + c.fen, "go depth 4"});
        // Exactly two lines: with no legal move, no iteration may be reported before the final
        // line.
        ASSERT_EQ(lines.size(), 2u) << c.fen;
        EXPECT_EQ(lines[0], c.final_line);
        EXPECT_EQ(lines[1], "bestmove (none)");
        // A GUI's second stop owes nothing and hears nothing.
        e.send("stop");
        e.send("stop");
        // The readyok marks the end of whatever the two stops might print, so a single line proves
        // that they printed nothing.
        e.send("isready");
        const auto after = e.read_until("readyok", 5000);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->size(), 1u) << (*after)[0];
    }
}

// A mate announced by one search is counted from the new root by the next,
// which answers from the hash tables.
TEST(ReportSession, MateDistanceSurvivesTheHashTables) {
    // Both searches must use this one process, with no ucinewgame between them, or the second
    // would start without the first one's hash entries.
    EngineProcess e;
    handshake(e);
    auto lines = search(e, {"position fen 8/p7/7p/8/k2q4/8/2b1K3/8 b - - 1 57", "go movetime 1000"});
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(score_of(lines[lines.size() - 2]), "score mate 4") << lines[lines.size() - 2];
    // The second position is the one after d4f4, so it only makes sense if that move was chosen.
    // "bestmove d4f4" is 13 characters.
    ASSERT_EQ(lines.back().substr(0, 13), "bestmove d4f4");
    lines = search(e, {"position fen 8/p7/7p/8/k4q2/8/2b1K3/8 w - - 2 58", "go wtime 10000 btime 10000"});
    ASSERT_GE(lines.size(), 2u);
    for (const auto& l : lines) {
        if (score_of(l).empty()) continue;
        // Black's mate in 4 has used one move, so 3 are left, and the sign turns because White is
        // now to move. This holds for every scored line, so an old distance in an early iteration
        // fails too.
        EXPECT_EQ(score_of(l), "score mate -3") << l;
    }
}

// Searches that once ran for minutes or never answered.
TEST(ReportSession, SearchesThatMustEndSoon) {
    const struct {
        std::vector<std::string> commands;
        const char* bestmove;
    } cases[] = {
        // Deep depth limit on a mate in one: no singular test of a mate score.
        {{"position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go depth 40"}, "bestmove d1d8"},
        // A stop with nothing owed once charged an unset CPUTime clock.
        {{"setoption name CPUTime value true", "ucinewgame", "stop", "position startpos", "go wtime 10000 btime 10000"},
         "bestmove "},
    };
    for (const auto& c : cases) {
        EngineProcess e;
        handshake(e);
        // Taken after the handshake, so the engine's start-up does not count against the limit.
        const long long start = now_ms();
        const auto lines = search(e, c.commands, 10000);
        // An empty result means the read timed out; this must come before lines.back(), which
        // needs at least one line.
        ASSERT_FALSE(lines.empty()) << c.commands.back() << ": no bestmove within 10 s";
        EXPECT_TRUE(begins(lines.back(), c.bestmove)) << lines.back();
        EXPECT_LT(now_ms() - start, 10000);
    }
}

TEST(ReportSession, OptionValuesThatAreNotUsedAsSent) {
    // Hash 100 lies between 64 and 128, so 64 is used, while 5000 is outside the range and is
    // clamped to 1024. Range ends count as valid: MultiPV 64 is silent and 65 is not. Option names
    // match in any case but only as a whole, so "move overhead" is accepted and "Overhead" is
    // unknown. Control characters in a name are echoed as "?", one for each.
    const struct {
        const char* line;
        const char* message;   // null: none
    } cases[] = {
        {"setoption name Hash value 100", "info string Hash 100 MB rounded down to a power of two: 64 MB"},
        {"setoption name Hash value 5000", "info string Hash value 5000 is not in 1..1024, using 1024 MB"},
        {"setoption name Hash value 16", nullptr},
        {"setoption name Threads value 0", "info string Threads value 0 is not in 1..16, using 1"},
        {"setoption name Threads value 1", nullptr},
        {"setoption name MultiPV value 0", "info string MultiPV value 0 is not in 1..64, using 1"},
        {"setoption name MultiPV value 65", "info string MultiPV value 65 is not in 1..64, using 64"},
        {"setoption name MultiPV value 64", nullptr},
        {"setoption name Style value Risky", "info string unknown option Style"},
        {"setoption name \x1b[2J\x07 value 1", "info string unknown option ?[2J?"},
        {"setoption name Ponder value true", nullptr},
        {"setoption name Move Overhead value 5001", "info string Move Overhead value 5001 is not in 0..5000, using 5000"},
        {"setoption name Move Overhead value -1", "info string Move Overhead value -1 is not in 0..5000, using 0"},
        {"setoption name move overhead value 30", nullptr},
        {"setoption name Overhead value 30", "info string unknown option Overhead"},
    };
    // One engine takes all rows in order, so each value is set on top of those left by the rows
    // before it.
    EngineProcess e;
    handshake(e);
    for (const auto& c : cases) {
        e.send(c.line);
        // Bounds the reply to this one option: a message must arrive before readyok, giving two
        // lines, and a silent option gives readyok alone.
        e.send("isready");
        const auto lines = e.read_until("readyok", 5000);
        ASSERT_TRUE(lines) << c.line;
        if (c.message) {
            ASSERT_EQ(lines->size(), 2u) << c.line;
            EXPECT_EQ((*lines)[0], c.message);
        } else {
            EXPECT_EQ(lines->size(), 1u) << c.line << ": " << (*lines)[0];
        }
    }
}

}  // namespace
