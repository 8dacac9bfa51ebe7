// The "epd" command over a small op.epd in a temporary working directory.
#include <cstdlib>
#include <fstream>
#include <regex>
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
    const std::regex format("Position ([12]): ([0-9]+) \\[([0-9]+\\.[0-9]{6}), ([0-9]+)\\]");
    std::smatch first, second;
    ASSERT_TRUE(std::regex_match((*lines)[0], first, format)) << (*lines)[0];
    ASSERT_TRUE(std::regex_match((*lines)[1], second, format)) << (*lines)[1];
    EXPECT_EQ(first[1], "1");
    EXPECT_GE(std::stoi(first[2]), 4);
    EXPECT_DOUBLE_EQ(std::stod(first[3]), std::stod(first[2]));
    EXPECT_DOUBLE_EQ(std::stod(second[3]), (std::stod(first[2]) + std::stod(second[2])) / 2);
    EXPECT_GT(std::stoll(second[4]), 0);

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
