// The bench: same node count on every run, whatever standard input is, and
// the totals at the very end.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "session/session_support.h"

namespace {

// Output lines of the engine run with standard input on /dev/null.
std::vector<std::string> run_with_null_input(const std::string& args) {
    const std::string command = std::string(VARN_BINARY) + " " + args + " < /dev/null";
    std::vector<std::string> lines;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return lines;
    std::string line;
    for (int c; (c = std::fgetc(p)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += char(c);
        }
    }
    if (!line.empty()) lines.push_back(line);
    pclose(p);
    return lines;
}

// The total of the closing lines; checks their form.
unsigned long long bench_total(const std::vector<std::string>& lines) {
    EXPECT_GE(lines.size(), 2u);
    if (lines.size() < 2) return 0;
    const std::string& last = lines.back();
    EXPECT_TRUE(matches_words(last, {"#", "nodes", "#", "nps"})) << last;
    const std::string total = split(last).empty() ? "0" : split(last)[0];
    EXPECT_EQ(lines[lines.size() - 2], "Nodes searched: " + total);
    int positions = 0;
    for (const auto& l : lines) {
        const auto w = split(l);
        positions += begins(l, "Position ") && w.size() >= 4 && w[w.size() - 2] == "nodes" && is_number_text(w.back());
    }
    EXPECT_GE(positions, 30);
    return std::stoull(total);
}

TEST(BenchSession, SameCountOnEveryRunAndAsACommand) {
    const auto first = run_with_null_input("bench 5");
    const auto second = run_with_null_input("bench 5");
    const unsigned long long total = bench_total(first);
    EXPECT_GT(total, 0u);
    EXPECT_EQ(bench_total(second), total);
    for (size_t i = 0; i + 1 < first.size() && i + 1 < second.size(); ++i) EXPECT_EQ(first[i], second[i]);

    {
        // Standard input closed at once.
        EngineProcess e({"bench", "5"});
        e.close_input();
        std::vector<std::string> lines = e.drain(60000);
        EXPECT_EQ(bench_total(lines), total);
        EXPECT_EQ(e.wait_exit(5000), 0);
    }

    // The command inside a session, after other settings and a search.
    EngineProcess e;
    handshake(e);
    e.send("setoption name MultiPV value 2");
    e.send("position startpos moves e2e4");
    e.send("go depth 3");
    ASSERT_TRUE(e.read_until("bestmove ", 10000));
    e.send("bench 5");
    auto lines = e.read_until("Nodes searched: ", 60000);
    ASSERT_TRUE(lines);
    auto last = e.read_line(5000);
    ASSERT_TRUE(last);
    lines->push_back(*last);
    EXPECT_EQ(bench_total(*lines), total);
    EXPECT_EQ(count_begins(*lines, "info "), 0) << "the searches are quiet";
    EXPECT_EQ(count_begins(*lines, "bestmove"), 0);

    e.send("go depth 2");
    auto after = e.read_until("bestmove ", 10000);
    ASSERT_TRUE(after);
    EXPECT_GT(count_begins(*after, "info multipv 2 "), 0) << "MultiPV is restored";
}

}  // namespace
