// Deep perft: the published counts of the usual positions.
#include <gtest/gtest.h>

#include "engine/perft.h"
#include "support/engine_fixture.h"

namespace {

struct PerftCase {
    const char* fen;
    int depth;
    uint64_t count;
};

// Two records stop after the en passant field, so setup_fen has to accept a FEN without the two
// move counters. Every count has at least six digits, so a deeper entry costs a much longer run.
constexpr PerftCase CASES[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 5, 193690690},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 5, 674624},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5, 15833292},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 5, 89941194},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 5, 164075551},
};

class DeepPerft : public ::testing::TestWithParam<PerftCase> {
protected:
    // Runs once before the first position, not once per case; each test then loads its own board
    // through setup_fen.
    static void SetUpTestSuite() { init_engine_for_tests(); }
};

TEST_P(DeepPerft, MatchesPublishedCount) {
    const PerftCase& c = GetParam();
    setup_fen(c.fen);
    EXPECT_EQ(perft(c.depth), c.count) << c.fen << " depth " << c.depth;
}

INSTANTIATE_TEST_SUITE_P(Positions, DeepPerft, ::testing::ValuesIn(CASES));

}  // namespace
