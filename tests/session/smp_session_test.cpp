// The parallel search seen from outside: the number of processes Threads
// asks for, none left behind however the engine ends, option changes with
// children running, and legal answers from several processes.
#include <algorithm>
#include <random>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "session/session_support.h"

namespace {

// State letter and parent of a process from /proc, or ' ' when it is gone.
char process_state(int pid, int* parent = nullptr) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text)) return ' ';
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return ' ';
    std::istringstream rest(text.substr(close + 2));
    char state = ' ';
    int ppid = 0;
    rest >> state >> ppid;
    if (parent) *parent = ppid;
    return state;
}

bool is_running(int pid) {
    const char s = process_state(pid);
    return s != ' ' && s != 'Z' && s != 'X';
}

std::vector<int> children_of(int pid) {
    std::vector<int> found;
    DIR* d = opendir("/proc");
    if (!d) return found;
    while (dirent* e = readdir(d)) {
        const int p = std::atoi(e->d_name);
        int parent = 0;
        if (p > 0 && is_running(p) && process_state(p, &parent) != ' ' && parent == pid) found.push_back(p);
    }
    closedir(d);
    return found;
}

// The children of pid once there are `expected` of them (the engine starts
// its children in the background), or what there is after 3 s.
std::vector<int> children_once(int pid, size_t expected) {
    std::vector<int> found;
    for (const long long until = now_ms() + 3000; now_ms() < until; usleep(10000))
        if ((found = children_of(pid)).size() == expected) break;
    return found;
}

// Sets Threads and makes sure the children have been started: the first
// search starts them, later restarts at once.
void set_threads(EngineProcess& e, int n) {
    e.send("setoption name Threads value " + std::to_string(n));
    e.send("isready");
    ASSERT_TRUE(e.read_until("readyok", 10000)) << n;
    e.send("go depth 1");
    ASSERT_TRUE(e.read_until("bestmove", 10000)) << n;
}

// A GUI sets Threads after "uci": no child is started for the default
// before the first search needs them.
TEST(SmpSession, HelpersStartWithTheFirstSearch) {
    EngineProcess e;
    handshake(e);
    e.send("setoption name Threads value 3");
    e.send("isready");
    ASSERT_TRUE(e.read_until("readyok", 10000));
    usleep(300000);
    EXPECT_TRUE(children_of(e.pid()).empty()) << "no child before the first search";
    e.send("position startpos");
    e.send("go depth 1");
    ASSERT_TRUE(e.read_until("bestmove", 10000));
    EXPECT_EQ(children_once(e.pid(), 2).size(), 2u);
}

TEST(SmpSession, ThreadsRunThatManyProcesses) {
    EngineProcess e;
    handshake(e);
    for (int n : {1, 4, 2, 1}) {
        set_threads(e, n);
        EXPECT_EQ(children_once(e.pid(), size_t(n - 1)).size(), size_t(n - 1)) << "Threads " << n;
    }
}

TEST(SmpSession, NoChildOutlivesTheMainProcess) {
    const struct {
        const char* how;
        int signal;        // 0: by a command or the end of input
        bool searching;
    } cases[] = {
        {"quit", 0, false}, {"quit", 0, true}, {"end of input", 0, false}, {"end of input", 0, true},
        {"SIGTERM", SIGTERM, true}, {"SIGINT", SIGINT, true}, {"SIGKILL", SIGKILL, true}, {"SIGKILL", SIGKILL, false},
    };
    for (const auto& c : cases) {
        EngineProcess e;
        handshake(e);
        set_threads(e, 3);
        const std::vector<int> children = children_once(e.pid(), 2);
        ASSERT_EQ(children.size(), 2u) << c.how;
        if (c.searching) {
            e.send("position startpos");
            e.send("go infinite");
            e.drain(300);
        }
        if (c.signal)
            kill(e.pid(), c.signal);
        else if (std::string(c.how) == "quit")
            e.send("quit");
        else
            e.close_input();
        EXPECT_GE(e.wait_exit(5000), 0) << c.how;
        const long long until = now_ms() + 3000;
        bool any = true;
        while (any && now_ms() < until) {
            any = false;
            for (int p : children) any |= is_running(p);
            if (any) usleep(20000);
        }
        EXPECT_FALSE(any) << "a child outlived the main process after " << c.how << (c.searching ? " in a search" : "");
    }
}

// The first scored line of a go that starts where an earlier search of the
// same position left the hash tables: the PV table's line when they kept it.
std::string first_scored_line(EngineProcess& e, const std::string& go) {
    e.send(go);
    auto lines = e.read_until("bestmove", 60000);
    if (!lines) return "";
    for (const auto& l : *lines)
        if (l.find(" score ") != std::string::npos) return l;
    return "";
}

TEST(SmpSession, OptionChangesWithChildrenRunning) {
    EngineProcess e;
    handshake(e);
    set_threads(e, 2);
    const std::string position = "position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    e.send(position);
    ASSERT_FALSE(first_scored_line(e, "go depth 11").empty());

    // Threads between searches: a restart that keeps both tables.
    set_threads(e, 3);
    EXPECT_EQ(children_once(e.pid(), 2).size(), 2u);
    e.send(position);
    EXPECT_TRUE(begins(first_scored_line(e, "go depth 11"), "info depth 11 ")) << "the PV table still holds the root";

    // Hash between searches: fresh tables.
    e.send("setoption name Hash value 8");
    e.send(position);
    EXPECT_FALSE(begins(first_scored_line(e, "go depth 11"), "info depth 11 ")) << "a new table knows nothing";
    EXPECT_EQ(children_once(e.pid(), 2).size(), 2u);

    // During a search both wait for its bestmove.
    for (const char* option : {"setoption name Threads value 2", "setoption name Hash value 16"}) {
        e.send("go infinite");
        e.drain(200);
        e.send(option);
        e.send("stop");
        ASSERT_TRUE(e.read_until("bestmove", 5000)) << option;
        e.send("isready");
        ASSERT_TRUE(e.read_until("readyok", 5000)) << option;
        e.send(position);
        ASSERT_FALSE(first_scored_line(e, "go depth 6").empty()) << option;
    }
    EXPECT_EQ(children_once(e.pid(), 1).size(), 1u);
}

TEST(SmpSession, RestartEndsAStoppedChild) {
    EngineProcess e;
    handshake(e);
    set_threads(e, 2);
    const std::vector<int> children = children_once(e.pid(), 1);
    ASSERT_EQ(children.size(), 1u);
    e.send("position startpos");
    e.send("go infinite");
    e.drain(300);
    kill(children[0], SIGSTOP);
    e.send("stop");
    ASSERT_TRUE(e.read_until("bestmove", 5000));
    const long long start = now_ms();
    set_threads(e, 1);
    EXPECT_LT(now_ms() - start, 5000);
    usleep(100000);
    EXPECT_FALSE(is_running(children[0]));
    EXPECT_TRUE(children_of(e.pid()).empty());
}

TEST(SmpSession, LegalBestmovesFromTwoProcesses) {
    const std::vector<std::string> positions = {
        "position startpos moves e2e4 e7e5 g1f3",
        "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    };
    const std::vector<std::vector<std::string>> searches = {
        {"go depth 13"}, {"go movetime 700"}, {"go infinite", "stop"}, {"go ponder wtime 4000 btime 4000", "ponderhit"}};
    EngineProcess e;
    handshake(e);
    set_threads(e, 2);
    for (const auto& position : positions) {
        const std::set<std::string> legal = legal_moves(e, position);
        ASSERT_FALSE(legal.empty());
        for (const auto& s : searches) {
            e.send(position);
            e.send(s[0]);
            if (s.size() > 1) {
                e.drain(700);
                e.send(s[1]);
            }
            auto lines = e.read_until("bestmove", 20000);
            ASSERT_TRUE(lines) << s[0];
            const auto w = split(lines->back());
            ASSERT_GE(w.size(), 2u);
            EXPECT_EQ(legal.count(w[1]), 1u) << position << " / " << s[0] << ": " << lines->back();
        }
    }
}

// Four processes, principal-variation nodes shared among them: every line
// the search prints is a legal sequence from the root, and the bestmove
// and ponder move are the first two moves of the last line. The positions
// are tactical, so that the best move changes on the way.
TEST(SmpSession, LinesFromFourProcessesAreLegalAndEndInTheBestmove) {
    const std::vector<std::string> positions = {
        "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "position fen 2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
        "position fen r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 0 1",
    };
    EngineProcess e;
    handshake(e);
    set_threads(e, 4);
    for (const auto& position : positions) {
        e.send("ucinewgame");
        e.send(position);
        e.send("go depth 15");
        auto lines = e.read_until("bestmove", 120000);
        ASSERT_TRUE(lines) << position;
        std::vector<std::string> last_pv;
        for (const std::string& line : *lines) {
            const size_t at = line.find(" pv ");
            if (!begins(line, "info") || at == std::string::npos) continue;
            // The engine itself tells a move list it cannot play.
            e.send(position + " moves" + line.substr(at + 3));
            e.send("isready");
            auto answer = e.read_until("readyok", 10000);
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->size(), 1u) << position << ": " << line << ": " << answer->front();
            last_pv = split(line.substr(at + 4));
        }
        ASSERT_FALSE(last_pv.empty()) << position;
        const auto w = split(lines->back());
        ASSERT_GE(w.size(), 2u);
        EXPECT_EQ(w[1], last_pv[0]) << position;
        if (w.size() >= 4) {
            EXPECT_EQ(w[3], last_pv.size() > 1 ? last_pv[1] : "") << position;
        }
    }
}

// The tables come into memory in the background: searches right after
// start-up and right after a change to 1024 MB use them while that runs,
// and a new game clears them.
TEST(SmpSession, SearchesWhileTheTablesComeIn) {
    EngineProcess e;
    ASSERT_TRUE(e.read_line(5000));
    e.send("position startpos");
    e.send("go depth 9");
    ASSERT_TRUE(e.read_until("bestmove", 20000)) << "right after start-up";
    e.send("setoption name Hash value 1024");
    e.send("position startpos moves e2e4");
    e.send("go depth 9");
    ASSERT_TRUE(e.read_until("bestmove", 20000)) << "right after the change to 1024 MB";
    e.send("ucinewgame");
    e.send("position startpos moves e2e4");
    e.send("go depth 9");
    auto lines = e.read_until("bestmove", 20000);
    ASSERT_TRUE(lines) << "after a new game at 1024 MB";
    EXPECT_TRUE(begins(lines->front(), "info depth 1")) << "the cleared tables answer nothing: " << lines->front();
    e.send("quit");
    EXPECT_EQ(e.wait_exit(5000), 0);
}

TEST(SmpSession, MateDistanceAsInOneProcess) {
    std::string announced[2];
    for (int t = 0; t < 2; ++t) {
        EngineProcess e;
        handshake(e);
        set_threads(e, t + 1);
        e.send("position fen 8/p7/7p/8/k2q4/8/2b1K3/8 b - - 1 57");
        e.send("go depth 16");
        auto lines = e.read_until("bestmove", 60000);
        ASSERT_TRUE(lines);
        const std::string& final_line = (*lines)[lines->size() - 2];
        const size_t at = final_line.find(" score ");
        ASSERT_NE(at, std::string::npos) << final_line;
        announced[t] = final_line.substr(at, final_line.find(" nodes ") - at);
    }
    EXPECT_EQ(announced[0], " score mate 4");
    EXPECT_EQ(announced[1], announced[0]);
}

// Processor time (user and system, in clock ticks) a process has used.
long long cpu_ticks(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text)) return -1;
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::atoll(field.c_str());
        if (i == 15) stime = std::atoll(field.c_str());
    }
    return utime + stime;
}

// Children killed at random moments of a timed search: the bestmove still
// comes on time and is legal, and new children take their places after it.
TEST(SmpSession, ChildrenKilledMidSearchAreReplacedAfterIt) {
    std::random_device seed;
    std::mt19937 random(seed());
    EngineProcess e;
    handshake(e);
    set_threads(e, 3);
    // Black to move: no move of the start position is legal here.
    const std::string position = "position fen r3k2r/pppbbppp/2n2q1P/1P2p3/3pn3/BN2PNP1/P1PPQPB1/R3K2R b KQkq - 0 1";
    const std::set<std::string> legal = legal_moves(e, position);
    for (int round = 0; round < 3; ++round) {
        const std::vector<int> before = children_once(e.pid(), 2);
        ASSERT_EQ(before.size(), 2u) << "round " << round;
        e.send(position);
        const long long start = now_ms();
        e.send("go movetime 1200");
        // Each child dies at its own moment within the search.
        std::vector<int> moments = {int(random() % 1100), int(random() % 1100)};
        for (size_t i = 0; i < before.size(); ++i) {
            const long long at = start + moments[i];
            while (now_ms() < at) usleep(1000);
            kill(before[i], SIGKILL);
        }
        auto lines = e.read_until("bestmove", 5000);
        ASSERT_TRUE(lines) << "round " << round << ", kills at " << moments[0] << " and " << moments[1] << " ms";
        EXPECT_LE(now_ms() - start, 1200 + 800) << "round " << round;
        EXPECT_EQ(legal.count(split(lines->back())[1]), 1u) << lines->back();
        e.send("isready");
        ASSERT_TRUE(e.read_until("readyok", 5000));
        const std::vector<int> after = children_once(e.pid(), 2);
        ASSERT_EQ(after.size(), 2u) << "round " << round << ": the children are replaced";
        for (int pid : after) EXPECT_TRUE(std::find(before.begin(), before.end(), pid) == before.end());
    }
    // The replacement leaves the engine as it was: a search with no new
    // position command searches the same position.
    e.send("go depth 1");
    auto lines = e.read_until("bestmove", 5000);
    ASSERT_TRUE(lines);
    EXPECT_EQ(legal.count(split(lines->back())[1]), 1u) << lines->back();
}

// A GUI that pauses the engine stops the main process: its helpers run out
// of work and go quiet, and the search goes on after the pause.
TEST(SmpSession, APausedEngineLeavesItsHelpersQuiet) {
    EngineProcess e;
    handshake(e);
    set_threads(e, 3);
    const std::vector<int> children = children_once(e.pid(), 2);
    ASSERT_EQ(children.size(), 2u);
    e.send("position startpos moves e2e4 e7e5 g1f3 b8c6");
    e.send("go infinite");
    e.drain(400);
    kill(e.pid(), SIGSTOP);
    usleep(1000000);   // the helpers finish the work they hold
    long long before = 0, after = 0;
    for (int pid : children) before += cpu_ticks(pid);
    usleep(1000000);
    for (int pid : children) after += cpu_ticks(pid);
    kill(e.pid(), SIGCONT);
    const long long hz = sysconf(_SC_CLK_TCK);
    EXPECT_LT(after - before, hz / 5) << "two helpers used " << (after - before) * 1000 / hz
                                      << " ms of processor time in one second of pause";
    e.drain(300);
    e.send("stop");
    auto lines = e.read_until("bestmove", 5000);
    ASSERT_TRUE(lines) << "the search goes on after the pause";
}

}  // namespace
