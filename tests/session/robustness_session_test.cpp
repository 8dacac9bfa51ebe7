// The bestmove a GUI is owed always arrives, and input never holds the
// engine: the end of the input, over-long lines, option changes during a
// search, commands before "stop", and long developer commands.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "session/session_support.h"

namespace {

// What is sent: a line, a pause in milliseconds, or the end of the input.
struct Step {
    enum Kind { LINE, PAUSE, CLOSE } kind;
    std::string text;
    int ms = 0;
};
Step line(const std::string& text) { return {Step::LINE, text, 0}; }
Step pause(int ms) { return {Step::PAUSE, "", ms}; }
Step close_input() { return {Step::CLOSE, "", 0}; }

// Runs the steps against a fresh engine and collects its output for
// listen_ms after the last one (or until it exits).
std::vector<std::string> run(EngineProcess& e, const std::vector<Step>& steps, int listen_ms) {
    std::vector<std::string> out;
    for (const auto& s : steps) {
        if (s.kind == Step::LINE) e.send(s.text);
        if (s.kind == Step::CLOSE) e.close_input();
        if (s.kind == Step::PAUSE)
            for (const auto& l : e.drain(s.ms)) out.push_back(l);
    }
    for (const auto& l : e.drain(listen_ms)) out.push_back(l);
    return out;
}

std::vector<std::string> starting_with(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& l : lines)
        if (begins(l, prefix)) found.push_back(l);
    return found;
}

// At the end of the input a search with a limit runs to it and one without
// stops at once; either way its bestmove comes and the engine exits 0.
TEST(RobustnessSession, EndOfInputDuringASearch) {
    const std::vector<std::vector<Step>> cases = {
        {line("go depth 1"), close_input()},
        {line("go movetime 100"), close_input()},
        {line("go nodes 1"), close_input()},
        {line("go mate 1"), close_input()},
        {line("go infinite"), close_input()},
        {line("go ponder wtime 100000 btime 100000"), close_input()},
        {line("go wtime 2000 btime 2000"), pause(100), close_input()},
        {line("go infinite"), pause(200), close_input()},
        // An unlimited search that already ended by itself still owes it.
        {line("position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1"), line("go infinite"), pause(200), close_input()},
    };
    for (const auto& steps : cases) {
        EngineProcess e;
        std::vector<std::string> out = run(e, steps, 3000);
        EXPECT_EQ(starting_with(out, "bestmove").size(), 1u) << steps[steps.size() > 2 ? 1 : 0].text;
        EXPECT_EQ(e.wait_exit(3000), 0) << steps[0].text;
    }
}

// A GUI that is killed closes both pipes: even a long timed search then
// ends at once, with its helpers.
TEST(RobustnessSession, GoneGuiEndsALongSearch) {
    EngineProcess e;
    handshake(e);
    e.send("setoption name Threads value 2");
    e.send("go movetime 60000");
    e.drain(300);
    e.close_output();
    e.close_input();
    const long long start = now_ms();
    EXPECT_EQ(e.wait_exit(5000), 0);
    EXPECT_LT(now_ms() - start, 2000);
}

// A line too long to keep never stalls the search that is running while
// the rest of it arrives.
TEST(RobustnessSession, OverlongLineDuringASearch) {
    for (const int length : {70000, 200000}) {
        EngineProcess e;
        handshake(e);
        const long long start = now_ms();
        e.send("go movetime 200");
        e.send(std::string(length, 'x'));
        // Nothing more is sent: the bestmove must come by itself.
        auto lines = e.read_until("bestmove ", 5000);
        ASSERT_TRUE(lines) << length;
        EXPECT_LT(now_ms() - start, 1500) << length;
        e.send("isready");
        EXPECT_TRUE(e.read_until("readyok", 2000));
    }
}

// Hash and Threads changes sent during a search wait for its bestmove; a
// value that clamps to what runs restarts nothing.
TEST(RobustnessSession, OptionChangesDuringASearch) {
    for (const char* option : {"setoption name Threads value 2", "setoption name Hash value 8"}) {
        EngineProcess e;
        handshake(e);
        e.send("position startpos moves e2e4");
        e.send("go infinite");
        e.send(option);
        auto said = e.read_until("info string ", 3000);
        ASSERT_TRUE(said) << option;
        EXPECT_NE(said->back().find("takes effect when this search has ended"), std::string::npos) << said->back();
        e.send("stop");
        auto lines = e.read_until("bestmove ", 3000);
        ASSERT_TRUE(lines) << option << ": the search keeps its bestmove";
        e.send("isready");
        ASSERT_TRUE(e.read_until("readyok", 5000));
        e.send("position startpos");
        e.send("go depth 3");
        ASSERT_TRUE(e.read_until("bestmove ", 10000)) << option;
    }

    // Threads "abc" reads as 1: once that runs, sending it again restarts
    // nothing, so the position stays as set.
    EngineProcess e;
    handshake(e);
    e.send("setoption name Threads value abc");
    e.send("position fen 7k/8/8/8/8/8/8/K5R1 w - - 0 1");
    e.send("setoption name Threads value abc");
    e.send("go depth 3");
    auto lines = e.read_until("bestmove ", 10000);
    ASSERT_TRUE(lines);
    EXPECT_TRUE(begins(lines->back(), "bestmove a1") || begins(lines->back(), "bestmove g1")) << lines->back();
}

// The bestmove of an unlimited search that ended by itself survives the
// commands that may come before "stop", and is printed once; a new
// position or game drops it, and a new go prints it first.
TEST(RobustnessSession, OwedBestmoveSurvivesUntilStop) {
    const struct {
        const char* between;
        int bestmoves;   // printed by the "stop" that follows
    } cases[] = {
        {"bench 1", 1},
        {"perft 2", 1},
        {"eval", 1},
        {"epd", 1},
        {"uci", 1},
        {"isready", 1},
        {"setoption name Hash value 8", 1},
        {"setoption name Threads value 2", 1},
        {"setoption name Clear Hash", 1},
        {"setoption name MultiPV value 2", 1},
        {"position startpos", 0},
        {"ucinewgame", 0},
    };
    for (const auto& c : cases) {
        EngineProcess e;
        handshake(e);
        const auto out = run(e,
                             {line("position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1"), line("go infinite"), pause(300),
                              line(c.between), pause(300), line("stop"), line("stop"), line("isready")},
                             0);
        auto rest = e.read_until("readyok", 20000);
        ASSERT_TRUE(rest) << c.between;
        std::vector<std::string> all = out;
        all.insert(all.end(), rest->begin(), rest->end());
        const auto bestmoves = starting_with(all, "bestmove");
        EXPECT_EQ(int(bestmoves.size()), c.bestmoves) << c.between;
        if (!bestmoves.empty()) {
            EXPECT_EQ(bestmoves[0], "bestmove (none)") << c.between;
        }
    }

    EngineProcess e;
    handshake(e);
    const auto out = run(e,
                         {line("position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1"), line("go infinite"), pause(300),
                          line("go depth 2")},
                         1000);
    const auto bestmoves = starting_with(out, "bestmove");
    ASSERT_EQ(bestmoves.size(), 2u) << "the owed one, then the new search's";
    EXPECT_EQ(bestmoves[0], "bestmove (none)");
}

// The shell one-liners of a script: the command runs to its end before the
// lines after it, "quit" and the end of the input included, prints its
// whole result and the engine exits 0.
TEST(RobustnessSession, ScriptsGetTheWholeResult) {
    const char* const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    const struct {
        std::string script;
        long long total;   // perft: the known count; bench: 0
        int positions;     // bench: the positions it searched
    } cases[] = {
        {"position startpos\nperft 5\nquit\n", 4865609, 0},
        {"position startpos\nperft 4\n", 197281, 0},
        {"position fen " + std::string(KIWIPETE) + "\ngo perft 3\nquit\n", 97862, 0},
        {"position fen " + std::string(KIWIPETE) + "\ngo perft 3\n", 97862, 0},
        {"bench 4\nquit\n", 0, 40},
        {"bench 3\n", 0, 40},
    };
    for (const auto& c : cases) {
        EngineProcess e;
        e.send_raw(c.script);
        e.close_input();
        const auto out = e.drain(60000);
        EXPECT_EQ(e.wait_exit(5000), 0) << c.script;
        ASSERT_GE(out.size(), 3u) << c.script;
        if (c.positions == 0) {
            long long sum = 0;
            for (const auto& l : out) {
                const auto colon = l.find(": ");
                if (colon == 4 || colon == 5) sum += std::stoll(l.substr(colon + 2));
            }
            EXPECT_EQ(out.back(), "Nodes searched: " + std::to_string(c.total)) << c.script;
            EXPECT_EQ(out[out.size() - 2], "") << c.script;
            EXPECT_EQ(sum, c.total) << c.script << ": every move is listed";
        } else {
            EXPECT_EQ(int(starting_with(out, "Position ").size()), c.positions) << c.script;
            EXPECT_TRUE(begins(out[out.size() - 2], "Nodes searched: ")) << c.script;
            EXPECT_TRUE(matches_words(out.back(), {"#", "nodes", "#", "nps"})) << c.script << ": " << out.back();
        }
        EXPECT_TRUE(starting_with(out, "info string").empty()) << c.script;
    }
}

// perft and bench inside a session answer isready and end on stop, with one
// info string instead of their totals; every other line, quit included, is
// carried out after them, in order.
TEST(RobustnessSession, LongDeveloperCommandsListen) {
    for (const char* command : {"perft 8", "go perft 8", "bench 30"}) {
        {
            EngineProcess e;
            handshake(e);
            e.send(command);
            e.drain(300);
            long long start = now_ms();
            e.send("isready");
            ASSERT_TRUE(e.read_until("readyok", 3000)) << command;
            EXPECT_LT(now_ms() - start, 1500) << command;
            // Carried out after the command, in order.
            e.send("position fen 7k/8/8/8/8/8/8/K5R1 w - - 0 1");
            e.send("go depth 2");
            start = now_ms();
            e.send("stop");
            auto lines = e.read_until("bestmove ", 3000);
            ASSERT_TRUE(lines) << command;
            EXPECT_LT(now_ms() - start, 1500) << command;
            EXPECT_TRUE(starting_with(*lines, "Nodes searched: ").empty()) << command << ": a part is no total";
            const bool is_bench = command[0] == 'b';
            const auto said = starting_with(*lines, is_bench ? "info string bench stopped: " : "info string perft stopped: ");
            ASSERT_EQ(said.size(), 1u) << command;
            const std::vector<std::string> form =
                is_bench ? std::vector<std::string>{"info", "string", "bench", "stopped:", "#", "nodes", "counted", "in",
                                                    "#", "of", "#", "positions"}
                         : std::vector<std::string>{"info", "string", "perft", "stopped:", "#", "nodes", "counted"};
            EXPECT_TRUE(matches_words(said[0], form)) << said[0];
            EXPECT_TRUE(begins(lines->back(), "bestmove a1") || begins(lines->back(), "bestmove g1")) << lines->back();
        }
        {
            // quit waits for the command; a stop sent after it still ends it.
            EngineProcess e;
            handshake(e);
            e.send(command);
            e.drain(300);
            e.send("quit");
            e.send("isready");
            EXPECT_TRUE(e.read_until("readyok", 3000)) << command << ": quit ended the command";
            e.send("stop");
            EXPECT_EQ(count_begins(e.drain(500), "info string "), 1) << command;
            EXPECT_EQ(e.wait_exit(3000), 0) << command;
        }
        {
            // At the end of the input it runs on: nobody can stop it.
            EngineProcess e;
            handshake(e);
            e.send(command);
            e.drain(300);
            e.close_input();
            EXPECT_EQ(e.wait_exit(700), -1) << command << ": the end of the input ended the command";
        }
        {
            // Unless nobody can read its result either.
            EngineProcess e;
            handshake(e);
            e.send(command);
            e.drain(300);
            e.close_output();
            e.close_input();
            EXPECT_EQ(e.wait_exit(3000), 0) << command;
        }
    }

    // From the command line the bench never reads its input.
    EngineProcess e({"bench", "2"});
    e.send("stop");
    e.send("quit");
    const auto out = e.drain(20000);
    const auto positions = starting_with(out, "Position ");
    ASSERT_FALSE(positions.empty());
    int done = 0, count = -1;
    ASSERT_EQ(std::sscanf(positions.back().c_str(), "Position %d/%d", &done, &count), 2) << positions.back();
    EXPECT_EQ(done, count) << "every position was searched";
    EXPECT_EQ(starting_with(out, "Nodes searched: ").size(), 1u);
    EXPECT_EQ(e.wait_exit(3000), 0);
}

}  // namespace
