// Start-up, the identity block, line reading, options and shutdown, through
// the real binary over pipes.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>

#include <string>
#include <vector>

#include "session/session_support.h"

namespace {

// Gives the upper bound and default that the engine is expected to report for Threads: the CPUs
// this process may run on, capped at 16. On a 32-CPU machine the result is 16, but a test run
// pinned to 4 of those CPUs gets 4, since the affinity mask is counted and not the installed
// processors.
int thread_limit() {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    int n = CPU_COUNT(&set);
    return n < 16 ? n : 16;
}

// Lists the entries of /dev/shm whose name contains VARN. The result is also empty when the
// directory cannot be opened. The scan is machine-wide, so a matching entry of another running
// process counts too.
std::vector<std::string> shm_names() {
    std::vector<std::string> names;
    if (DIR* d = opendir("/dev/shm")) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).find("VARN") != std::string::npos) names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

TEST(StartupSession, BannerIdentityAndReady) {
    EngineProcess engine;
    engine.send("uci");
    engine.send("isready");
    engine.send("quit");
    std::vector<std::string> lines = engine.drain(5000);
    // Built at run time because the line depends on the machine: with 8 usable CPUs it ends in
    // "max 8 default 8".
    const std::string threads = "option name Threads type spin min 1 max " + std::to_string(thread_limit()) +
                                " default " + std::to_string(thread_limit());
    // The comparison covers the complete output in order, so an option that is added, renamed or
    // moved in the engine has to change here as well.
    const std::vector<std::string> expected = {
        "Varn II beta2 x64",
        "id name Varn II beta2 x64",
        "id author Fennickwaite",
        "option name Hash type spin min 1 max 1024 default 64",
        "option name Ponder type check default false",
        "option name MultiPV type spin min 1 max 64 default 1",
        "option name Clear Hash type button",
        threads,
        "option name PV Hash type check default true",
        "option name Move Overhead type spin default 0 min 0 max 5000",
        "option name UCI_Chess960 type check default false",
        "uciok",
        "readyok",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(engine.wait_exit(2000), 0);
    // Checked only after the exit, because the names may exist while the engine runs.
    EXPECT_TRUE(shm_names().empty());
}

TEST(StartupSession, EndOfInputEndsCleanly) {
    EngineProcess engine;
    ASSERT_TRUE(engine.read_line(5000));   // banner
    engine.send("isready");
    EXPECT_EQ(engine.read_line(5000), "readyok");
    engine.send("isready\r");   // a carriage return before the line feed is dropped
    EXPECT_EQ(engine.read_line(5000), "readyok");
    engine.send(std::string());   // an empty line is ignored
    engine.close_input();
    // No "quit" was sent, so the end of input alone has to lead to exit code 0.
    EXPECT_EQ(engine.wait_exit(3000), 0);
}

TEST(StartupSession, UnterminatedLastLineIsIgnored) {
    EngineProcess engine;
    ASSERT_TRUE(engine.read_line(5000));
    engine.send_raw("isready");
    engine.close_input();
    // The text would be a valid command if it ended in a line feed; an accepted one would show up
    // here as "readyok".
    EXPECT_EQ(engine.read_line(2000), std::nullopt);
    EXPECT_EQ(engine.wait_exit(3000), 0);
}

TEST(StartupSession, OverlongLinesAreDiscardedWhole) {
    EngineProcess engine;
    ASSERT_TRUE(engine.read_line(5000));
    // A reader that split these lines would find "isready" in their tails.
    engine.send(std::string(65535, 'x') + "isready");
    // One more x than the line before, so the tail "isready" starts at offset 65535 in one and
    // 65536 in the other. This catches a split on either side of the limit.
    engine.send(std::string(65536, 'x') + "isready");
    engine.send(std::string(200000, 'x') + " isready");
    engine.send(std::string(65535, 'y'));   // the longest line that still fits: ignored as unknown
    engine.send("isready");
    EXPECT_EQ(engine.read_line(5000), "readyok");
    // Five lines went in and one answer came out; a second "readyok" would mean that a tail was
    // taken for a command.
    EXPECT_EQ(engine.read_line(300), std::nullopt);
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(3000), 0);
}

TEST(StartupSession, WholeLineCommandsNeedTheExactWord) {
    EngineProcess engine;
    ASSERT_TRUE(engine.read_line(5000));
    engine.send("uci ");
    engine.send("isready ");
    engine.send("isready");
    // An accepted "uci " would put its identity lines ahead of this answer, and an accepted
    // "isready " would leave a second "readyok" for the next read.
    EXPECT_EQ(engine.read_line(5000), "readyok");
    EXPECT_EQ(engine.read_line(300), std::nullopt);
    // "stop" with no search owes nothing and prints nothing.
    engine.send("stop");
    engine.send("isready");
    EXPECT_EQ(engine.read_line(5000), "readyok");
}

TEST(StartupSession, OptionLinesOfAnyShapeKeepTheEngineUsable) {
    EngineProcess engine;
    ASSERT_TRUE(engine.read_line(5000));
    // One engine takes all of these in turn, so each line meets the settings left by those before
    // it. They cover missing words, text for a number, values out of range, and numbers too large
    // for 32 bits (99999999999) and 64 bits (the Threads line with twenty nines).
    const char* lines[] = {
        "setoption",
        "setoption name",
        "setoption name Hash",
        "setoption name Hash value",
        "setoption name Hash value abc",
        "setoption name Hash value -5",
        "setoption name Hash value 99999999999",
        "setoption   name   Hash   value   2",
        "setoption name Threads value 0",
        "setoption name Threads value 99999999999999999999",
        "setoption name MultiPV value -3",
        "setoption name MultiPV value 100000",
        "setoption name Ponder value",
        "setoption name PV Hash value false",
        "setoption name Clear Hash",
        "setoption name Hash value 1",
    };
    for (const char* line : lines) {
        engine.send(line);
        engine.send("isready");
        const auto read = engine.read_until("readyok", 5000);
        ASSERT_TRUE(read) << line;
        // The last element is the "readyok" itself, so the loop stops before it: a reply of two
        // lines has only its first checked, and a lone "readyok" has none.
        for (size_t i = 0; i + 1 < read->size(); ++i)
            EXPECT_TRUE(begins((*read)[i], "info string ")) << line << ": " << (*read)[i];
    }
    // A restart prints no second banner.
    engine.send("setoption name Hash value 16");
    engine.send("isready");
    EXPECT_EQ(engine.read_line(5000), "readyok");
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(3000), 0);
}

// With too little memory for a larger table the old one stays and the
// engine plays on; at start-up it falls back to a smaller table.
TEST(StartupSession, HashTablesThatCannotBeMappedAreReported) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    {
        // The limit of 700 MB leaves room for the default 64 MB table but can never hold one of
        // 1024 MB.
        EngineProcess engine({}, nullptr, 700LL << 20);
        ASSERT_EQ(engine.read_line(5000), "Varn II beta2 x64");
        engine.send("setoption name Hash value 1024");
        EXPECT_EQ(engine.read_line(5000), "info string cannot map a hash table of 1024 MB, keeping 64 MB");
        engine.send("position startpos moves e2e4");
        engine.send("go depth 6");
        auto lines = engine.read_until("bestmove ", 10000);
        ASSERT_TRUE(lines);
        engine.send("quit");
        EXPECT_EQ(engine.wait_exit(3000), 0);
    }
    {
        // The limit counts the whole address space of the process and not just the table, so 64 MB
        // can fail to fit under 150 MB.
        EngineProcess engine({}, nullptr, 150LL << 20);
        auto first = engine.read_line(5000);
        ASSERT_TRUE(first);
        // Only the start of the message is compared, which leaves open the size the engine settles
        // on.
        EXPECT_EQ(first->rfind("info string cannot map a hash table of 64 MB, using ", 0), 0u) << *first;
        EXPECT_EQ(engine.read_line(5000), "Varn II beta2 x64");
        engine.send("go depth 4");
        EXPECT_TRUE(engine.read_until("bestmove ", 10000));
    }
}

}  // namespace
