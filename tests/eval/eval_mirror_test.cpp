/*
 * Checks that the evaluation treats both colours alike, by comparing positions with their
 * colour-swapped mirror images. mirror_fen is first tested on its own, since the comparisons
 * depend on it. The positions come from a corpus file and from seeded random games, and
 * position_to_fen, which records those games, is checked against the corpus.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

#include "board/fen.h"
#include "board/make_move.h"
#include "eval/mirror_check.h"
#include "movegen/legal_moves.h"

namespace {

// Skips empty lines and lines starting with #. A file that cannot be opened gives an empty list,
// which the corpus size check reports.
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
    // The letters swap case and are written capitals first, so Kq becomes Qk.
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

// Positions of random legal games from a few openings, each move copied down
// to the root record as the position command does.
std::vector<std::string> random_game_positions(const std::string& start, unsigned seed, int plies) {
    std::mt19937 rng(seed);
    std::vector<std::string> fens;
    setup_fen(start);
    for (int i = 0; i < plies; ++i) {
        evaluate_position();
        Move moves[MAX_LEGAL_MOVES];
        const int n = legal_moves(moves);
        // Without a legal move the remainder below would divide by zero.
        if (n == 0 || current->fifty >= 100) break;
        make_move_any(moves[rng() % unsigned(n)]);
        // Each move advances current by one record; copying back keeps a long game from climbing
        // the ply stack.
        ply_stack[0] = *current;
        current = ply_stack;
        fens.push_back(position_to_fen());
    }
    return fens;
}

TEST(EvalMirror, RandomGamesEvaluateAlikeWhenMirrored) {
    init_engine_for_tests();
    const char* starts[] = {
        START_FEN,
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3k4/1p1p4/1P1P4/3K4/2P5/8 w - - 0 1",
    };
    int positions = 0;
    for (unsigned seed = 1; seed <= 3; ++seed)
        for (const char* start : starts)
            for (const auto& fen : random_game_positions(start, seed, 120)) {
                EXPECT_TRUE(mirror_matches(fen));
                ++positions;
            }
    // At most 4 * 3 * 120 = 1440 positions are possible; the bound catches games that end too
    // early.
    EXPECT_GT(positions, 600);
}

TEST(EvalMirror, PositionToFenRoundTrips) {
    init_engine_for_tests();
    for (const auto& fen : read_corpus()) {
        setup_fen(fen);
        const std::string text = position_to_fen();
        // Only the piece placement, up to the first space, is compared.
        EXPECT_EQ(text.substr(0, text.find(' ')), fen.substr(0, fen.find(' ')));
    }
}

}  // namespace
