#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "eval/mirror_check.h"

namespace {

std::vector<std::string> read_corpus() {
    std::vector<std::string> fens;
    std::ifstream in(std::string(VARN_TEST_DATA) + "/eval_corpus.fen");
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') fens.push_back(line);
    return fens;
}

TEST(EvalMirror, MirrorFenExchangesColoursSideCastlingAndEnPassant) {
    EXPECT_EQ(mirror_fen("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"),
              "rnbqkbnr/pppp1ppp/8/8/3PpP2/8/PPP1P1PP/RNBQKBNR b KQkq f3 0 3");
    EXPECT_EQ(mirror_fen("r3k3/8/8/8/8/8/8/4K2R b Kq - 0 1"), "4k2r/8/8/8/8/8/8/R3K3 w Qk - 0 1");
}

TEST(EvalMirror, CorpusEvaluatesAlikeWhenMirrored) {
    init_engine_for_tests();
    const auto fens = read_corpus();
    ASSERT_GE(fens.size(), 300u);
    int compared = 0;
    for (const auto& fen : fens) {
        bool eval_compared = false;
        EXPECT_TRUE(mirror_matches(fen, &eval_compared));
        compared += eval_compared;
    }
    // The exemptions are rare; nearly every position compares its score.
    EXPECT_GE(compared, int(fens.size()) - 20);
}

TEST(EvalMirror, PositionToFenRoundTrips) {
    init_engine_for_tests();
    for (const auto& fen : read_corpus()) {
        setup_fen(fen);
        const std::string text = position_to_fen();
        EXPECT_EQ(text.substr(0, text.find(' ')), fen.substr(0, fen.find(' ')));
    }
}

}  // namespace
