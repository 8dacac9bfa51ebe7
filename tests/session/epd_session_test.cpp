// The "epd" command over a small op.epd in a temporary working directory.
#include <cstdlib>
#include <fstream>
#include <cstdio>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "session/session_support.h"

namespace {

// A fresh temporary directory, removed with its files at the end.
struct TempDir {
    std::string path;
    TempDir() {
        char templ[] = "/tmp/varn_epd_XXXXXX";
        const char* p = mkdtemp(templ);
        path = p ? p : "";
    }
    ~TempDir() {
        if (path.empty()) return;
        unlink((path + "/op.epd").c_str());
        rmdir(path.c_str());
    }
};

struct EpdLine {
    int number, depth, speed;
    double average;
};

// "Position %d: %d [%lf, %d]", checked by printing the values back.
bool parse_epd_line(const std::string& line, EpdLine& out) {
    if (std::sscanf(line.c_str(), "Position %d: %d [%lf, %d]", &out.number, &out.depth, &out.average, &out.speed) != 4)
        return false;
    char again[128];
    std::snprintf(again, sizeof again, "Position %d: %d [%lf, %d]", out.number, out.depth, out.average, out.speed);
    return line == again;
}

TEST(EpdSession, SearchesEveryPositionForTwoSeconds) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    {
        std::ifstream in(std::string(VARN_TEST_DATA) + "/op.epd", std::ios::binary);
        std::ofstream out(dir.path + "/op.epd", std::ios::binary);
        out << in.rdbuf();
    }
    EngineProcess e({}, dir.path.c_str());
    handshake(e);
    const long long start = now_ms();
    e.send("epd");
    // The fixture holds two positions, a line that is not one and an empty line.
    auto lines = e.read_until("Position 2: ", 10000);
    ASSERT_TRUE(lines);
    const long long took = now_ms() - start;
    EXPECT_GE(took, 3900);
    EXPECT_LE(took, 6000);
    ASSERT_EQ(lines->size(), 2u) << "no info or bestmove lines";
    EpdLine first, second;
    ASSERT_TRUE(parse_epd_line((*lines)[0], first)) << (*lines)[0];
    ASSERT_TRUE(parse_epd_line((*lines)[1], second)) << (*lines)[1];
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(second.number, 2);
    EXPECT_GE(first.depth, 4);
    EXPECT_DOUBLE_EQ(first.average, first.depth);
    EXPECT_DOUBLE_EQ(second.average, (first.depth + second.depth) / 2.0);
    EXPECT_GT(second.speed, 0);

    // Searches stay quiet until the next reset.
    e.send("position startpos");
    e.send("go depth 3");
    e.send("isready");
    lines = e.read_until("readyok", 5000);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->size(), 1u) << (*lines)[0];
    e.send("ucinewgame");
    e.send("go depth 3");
    ASSERT_TRUE(e.read_until("bestmove ", 5000));
}

// "ucinewgame" during the test ends the position being searched; the reset
// follows when the test is over, so the next search speaks again.
TEST(EpdSession, NewGameDuringTheTestResetsAfterIt) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    {
        std::ifstream in(std::string(VARN_TEST_DATA) + "/op.epd", std::ios::binary);
        std::ofstream out(dir.path + "/op.epd", std::ios::binary);
        out << in.rdbuf();
    }
    EngineProcess e({}, dir.path.c_str());
    handshake(e);
    e.send("epd");
    usleep(500 * 1000);
    e.send("ucinewgame");
    ASSERT_TRUE(e.read_until("Position 2: ", 10000));
    e.send("position startpos");
    e.send("go depth 3");
    auto lines = e.read_until("bestmove ", 5000);
    ASSERT_TRUE(lines) << "the search after the test prints its bestmove";
}

TEST(EpdSession, CrlfLinesOfFourFields) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    std::ofstream(dir.path + "/op.epd", std::ios::binary) << "4k3/8/8/8/8/8/8/4K2R w K -\r\n";
    EngineProcess e({}, dir.path.c_str());
    handshake(e);
    e.send("epd");
    auto line = e.read_line(5000);
    ASSERT_TRUE(line);
    EpdLine result;
    EXPECT_TRUE(parse_epd_line(*line, result)) << *line;
    EXPECT_EQ(result.number, 1);
}

TEST(EpdSession, MissingFile) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    EngineProcess e({}, dir.path.c_str());
    handshake(e);
    e.send("epd");
    auto line = e.read_line(3000);
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "File not found");
    e.send("go depth 2");
    ASSERT_TRUE(e.read_until("bestmove ", 5000)) << "nothing else changes";
}

}  // namespace
