#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "board/board.h"
#include "engine/perft.h"
#include "eval/evaluate.h"
#include "support/engine_fixture.h"

namespace {

constexpr const char* KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
constexpr const char* POSITION3 = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -";
constexpr const char* POSITION4 = "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1";
constexpr const char* POSITION4_MIRRORED = "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1";
constexpr const char* POSITION5 = "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8";
constexpr const char* POSITION6 = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

struct PerftCase {
    const char* fen;
    int depth;
    uint64_t count;
};

// Published counts: the usual perft positions at shallow depths, then small
// positions around en passant, castling and promotion traps.
constexpr PerftCase CASES[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1, 20},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 2, 400},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3, 8902},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
    {KIWIPETE, 1, 48},
    {KIWIPETE, 2, 2039},
    {KIWIPETE, 3, 97862},
    {POSITION3, 1, 14},
    {POSITION3, 2, 191},
    {POSITION3, 3, 2812},
    {POSITION3, 4, 43238},
    {POSITION4, 1, 6},
    {POSITION4, 2, 264},
    {POSITION4, 3, 9467},
    {POSITION4_MIRRORED, 1, 6},
    {POSITION4_MIRRORED, 2, 264},
    {POSITION4_MIRRORED, 3, 9467},
    {POSITION5, 1, 44},
    {POSITION5, 2, 1486},
    {POSITION5, 3, 62379},
    {POSITION6, 1, 46},
    {POSITION6, 2, 2079},
    {POSITION6, 3, 89890},
    // Small positions built around the traps, at full depth. En passant that
    // would expose the king, en passant that checks.
    {"3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 6, 1134888},
    {"8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1", 6, 1015133},
    {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 6, 1440467},
    // Castling: giving check, losing the right to a capture, prevented.
    {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", 6, 661072},
    {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", 6, 803711},
    {"r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", 4, 1274206},
    {"r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", 4, 1720476},
    // Promotions: out of check, to give check, under-promotion to give check.
    {"2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", 6, 3821001},
    {"8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", 5, 1004658},
    {"4k3/1P6/8/8/8/8/K7/8 w - - 0 1", 6, 217342},
    {"8/P1k5/K7/8/8/8/8/8 w - - 0 1", 6, 92683},
    // Stalemate and checkmate, double check.
    {"K1k5/8/P7/8/8/8/8/8 w - - 0 1", 6, 2217},
    {"8/k1P5/8/1K6/8/8/8/8 w - - 0 1", 7, 567584},
    {"8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1", 4, 23527},
};

// Chess960 castling, the rights in Shredder-FEN, both colours castling in
// each line. Counts from an independent rules library (chessops).
constexpr PerftCase CHESS960_CASES[] = {
    // King and rook side by side on either wing: f1-g1 swap places, a1 and
    // the king's f1 start make the long way round.
    {"r4kr1/pppppppp/8/8/8/8/PPPPPPPP/R4KR1 w GAga - 0 1", 4, 319462},
    // The other rook on the king's destination c1: only the king side until it moves.
    {"rkr5/pppppppp/8/8/8/8/PPPPPPPP/RKR5 w CAca - 0 1", 4, 237384},
    // The king already on g1; the queen side rook b1 to d1, the king g1 to c1.
    {"1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBhb - 0 1", 4, 317204},
    // The king already on c1, the king side rook already on f1.
    {"r1k2r2/pppppppp/8/8/8/8/PPPPPPPP/R1K2R2 w FAfa - 0 1", 4, 365063},
    // The queen side rook already on d1.
    {"3rk2r/pppppppp/8/8/8/8/PPPPPPPP/3RK2R w HDhd - 0 1", 4, 319462},
    // A queen behind the castling rook on the first rank: b1 to d1 would
    // open a1-c1 to the king.
    {"1k6/8/8/8/8/8/PPPPPPPP/qR1K3R w HB - 0 1", 5, 1116510},
    // The castling rook's square attacked: castling is still legal.
    {"r5k1/8/8/8/8/8/1PPPPPPP/RK5R w HA - 0 1", 4, 197955},
    // In check: no castling, though the king side one would end it (the rook
    // lands on f1, in the checker's way).
    {"4k3/5r2/8/8/8/8/8/R4KR1 w GA - 0 1", 5, 489765},
    // The standard rules through rook files.
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w HAha -", 3, 97862},
};

class PerftTest : public ::testing::TestWithParam<PerftCase> {
protected:
    static void SetUpTestSuite() { init_engine_for_tests(); }
};

TEST_P(PerftTest, MatchesPublishedCount) {
    const PerftCase& c = GetParam();
    setup_fen(c.fen);
    EXPECT_EQ(perft(c.depth), c.count) << c.fen << " depth " << c.depth;
}

INSTANTIATE_TEST_SUITE_P(Positions, PerftTest, ::testing::ValuesIn(CASES));
INSTANTIATE_TEST_SUITE_P(Chess960, PerftTest, ::testing::ValuesIn(CHESS960_CASES));

TEST(Perft, DepthZeroIsOneLeaf) {
    init_engine_for_tests();
    setup_fen(KIWIPETE);
    EXPECT_EQ(perft(0), 1u);
}

// perft evaluates every position it visits, which teaches the gain table;
// the search must find the table and the node counter as they were.
TEST(Perft, LeavesGainTableAndNodeCountAlone) {
    init_engine_for_tests();
    setup_fen(KIWIPETE);
    std::memset(gain, 0, sizeof gain);
    gain[KNIGHT][0x123] = 77;
    nodes = 4242;
    perft(3);
    EXPECT_EQ(nodes, 4242u);
    EXPECT_EQ(gain[KNIGHT][0x123], 77);
    int16_t expected[16][4096] = {};
    expected[KNIGHT][0x123] = 77;
    EXPECT_EQ(std::memcmp(gain, expected, sizeof gain), 0);
    EXPECT_EQ(current, ply_stack);
    EXPECT_EQ(key_history_count, 0);
}

// Runs perft_command with standard output sent to a file; returns the lines.
std::vector<std::string> perft_command_lines(int depth) {
    fflush(stdout);
    FILE* f = tmpfile();
    const int saved = dup(1);
    dup2(fileno(f), 1);
    perft_command(depth);
    dup2(saved, 1);
    close(saved);
    std::vector<std::string> lines;
    std::string text;
    rewind(f);
    for (int c; (c = fgetc(f)) != EOF;) text += char(c);
    fclose(f);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// One line per legal move in move notation, under-promotions included, a
// blank line, then the total.
TEST(PerftCommand, DividesByRootMove) {
    init_engine_for_tests();
    setup_fen("8/P1k5/K7/8/8/8/8/8 w - - 0 1");
    const std::vector<std::string> lines = perft_command_lines(1);
    const std::set<std::string> moves(lines.begin(), lines.end() - 2);
    EXPECT_EQ(moves, (std::set<std::string>{"a7a8q: 1", "a7a8r: 1", "a7a8b: 1", "a7a8n: 1", "a6a5: 1", "a6b5: 1"}));
    EXPECT_EQ(lines.size(), moves.size() + 2);
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_EQ(lines.back(), "Nodes searched: 6");

    setup_fen(KIWIPETE);
    const std::vector<std::string> deeper = perft_command_lines(2);
    ASSERT_EQ(deeper.size(), 48u + 2);
    EXPECT_EQ(deeper.back(), "Nodes searched: 2039");
    uint64_t sum = 0;
    for (size_t i = 0; i < 48; ++i) sum += std::stoull(deeper[i].substr(deeper[i].find(": ") + 2));
    EXPECT_EQ(sum, 2039u);
}

TEST(PerftCommand, DepthBelowOneCountsOnePly) {
    init_engine_for_tests();
    setup_fen(KIWIPETE);
    EXPECT_EQ(perft_command_lines(0).back(), "Nodes searched: 48");
    EXPECT_EQ(perft_command_lines(-3).back(), "Nodes searched: 48");
}

}  // namespace
