#include "eval/material.h"

#include <gtest/gtest.h>

#include "board/board.h"
#include "support/engine_fixture.h"

namespace {

// Piece counts of one side.
struct Counts {
    int q, r, n, bl, bd, p;
};

constexpr Counts NONE = {0, 0, 0, 0, 0, 0};
constexpr Counts FULL = {1, 2, 2, 1, 1, 8};

int side_index(const Counts& c, Color side) {
    return c.q * material_radix[QUEEN + side] + c.r * material_radix[ROOK + side] +
           c.n * material_radix[KNIGHT + side] + c.bl * material_radix[BISHOP_LIGHT + side] +
           c.bd * material_radix[BISHOP_DARK + side] + c.p * material_radix[PAWN + side];
}

uint32_t entry(const Counts& white, const Counts& black) {
    return material_table[side_index(white, White) + side_index(black, Black)];
}

class MaterialTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_engine_for_tests(); }
};

TEST_F(MaterialTest, RadicesSpanTheTable) {
    EXPECT_EQ(side_index(NONE, White) + side_index(NONE, Black), 0);
    Counts most = {2, 2, 2, 1, 1, 8};
    EXPECT_EQ(side_index(most, White) + side_index(most, Black), MATERIAL_TABLE_SIZE - 1);
    EXPECT_EQ(material_radix[0] | material_radix[1] | material_radix[WHITE_KING] | material_radix[BLACK_KING], 0);
}

struct EntryCase {
    const char* name;
    Counts white, black;
    uint32_t expected;
};

// Entries worked out by hand from the value tables and the adjustment rules.
const EntryCase ENTRY_CASES[] = {
    {"start position", FULL, FULL, 0x20FF0000},
    {"bare kings", NONE, NONE, 0xC0000000},
    {"king and pawn versus king", {0, 0, 0, 0, 0, 1}, NONE, 0xC00D00FA},
    {"king versus king and pawn", NONE, {0, 0, 0, 0, 0, 1}, 0xC0D0FF06},
    {"start less one black pawn", FULL, {1, 2, 2, 1, 1, 7}, 0x20FF0046},
    {"rook and pawn versus rook", {0, 1, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 0}, 0x06AB0052},
    // Two knights against a pawn: the balance keeps 3/15, the scale stays 10;
    // the lone pawn side carries the single-bishop flag.
    {"two knights versus pawn", {0, 0, 2, 0, 0, 0}, {0, 0, 0, 0, 0, 1}, 0x82DA0068},
    // Middle phase 11: (197 * 13 + 215 * 3) / 16 = 200, with the pair and its
    // +5 against no minor piece, and Black's doubled rooks counted against it.
    {"rook and bishop pair versus two rooks", {0, 1, 0, 1, 1, 5}, {0, 2, 0, 0, 0, 5}, 0x0BFF00C8},
    // No pawns, an edge of 3 kept by the bishop pair against a knight.
    {"bishop pair versus knight", {0, 0, 0, 1, 1, 0}, {0, 0, 1, 0, 0, 0}, 0x030A01B9},
    // Against a bishop the same edge shrinks to 413 / 15.
    {"bishop pair versus bishop", {0, 0, 0, 1, 1, 0}, {0, 0, 0, 1, 0, 0}, 0x830A001B},
};

TEST_F(MaterialTest, EntriesOfKnownConfigurations) {
    for (const EntryCase& c : ENTRY_CASES) EXPECT_EQ(entry(c.white, c.black), c.expected) << c.name;
}

struct ScaleCase {
    const char* name;
    Counts white, black;
    int white_scale, black_scale;
};

const ScaleCase SCALE_CASES[] = {
    {"two knights versus bare king", {0, 0, 2, 0, 0, 0}, NONE, 0, 0},
    {"queen versus rook", {1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, 15, 10},
    {"rook versus bare king", {0, 1, 0, 0, 0, 0}, NONE, 15, 0},
    {"knight and bishop versus bare king", {0, 0, 1, 1, 0, 0}, NONE, 15, 0},
    {"opposite bishops with pawns", {0, 0, 0, 1, 0, 3}, {0, 0, 0, 0, 1, 2}, 7, 7},
    {"same-coloured bishops with pawns", {0, 0, 0, 1, 0, 3}, {0, 0, 0, 1, 0, 2}, 15, 15},
    {"rook ending", {0, 1, 0, 0, 0, 3}, {0, 1, 0, 0, 0, 2}, 11, 11},
    {"queen ending", {1, 0, 0, 0, 0, 3}, {1, 0, 0, 0, 0, 2}, 13, 13},
    {"rooks with opposite bishops", {0, 1, 0, 1, 0, 3}, {0, 1, 0, 0, 1, 3}, 12, 12},
    {"single pawns", {0, 1, 1, 0, 0, 1}, {0, 1, 1, 0, 0, 1}, 13, 13},
};

TEST_F(MaterialTest, DrawScales) {
    for (const ScaleCase& c : SCALE_CASES) {
        uint32_t e = entry(c.white, c.black);
        EXPECT_EQ(material_white_scale(e), c.white_scale) << c.name;
        EXPECT_EQ(material_black_scale(e), c.black_scale) << c.name;
    }
}

TEST_F(MaterialTest, PhaseCountsMinorsRooksAndQueensUpTo32) {
    EXPECT_EQ(material_phase(entry({2, 2, 2, 1, 1, 8}, FULL)), 32);
    EXPECT_EQ(material_phase(entry({0, 1, 1, 1, 0, 4}, {1, 0, 0, 0, 1, 4})), 3 + 3 * 1 + 6 * 1);
}

TEST_F(MaterialTest, SingleBishopFlags) {
    uint32_t e = entry({0, 0, 0, 0, 1, 4}, {0, 0, 1, 0, 0, 4});
    EXPECT_TRUE(material_white_single_bishop(e));
    EXPECT_FALSE(material_black_single_bishop(e));
    e = entry({0, 0, 0, 1, 1, 4}, {0, 0, 0, 1, 0, 0});
    EXPECT_FALSE(material_white_single_bishop(e));
    EXPECT_TRUE(material_black_single_bishop(e));
}

// Every rule has a colour mirror, so exchanging the sides negates the score,
// swaps scales and flags, and keeps the phase, for every entry.
TEST_F(MaterialTest, ColourMirrorOfEveryEntry) {
    int mismatches = 0;
    for (int q = 0; q < 9; q++)
        for (int r = 0; r < 9; r++)
            for (int n = 0; n < 9; n++)
                for (int bl = 0; bl < 4; bl++)
                    for (int bd = 0; bd < 4; bd++)
                        for (int p = 0; p < 81; p++) {
                            Counts w = {q % 3, r % 3, n % 3, bl % 2, bd % 2, p % 9};
                            Counts b = {q / 3, r / 3, n / 3, bl / 2, bd / 2, p / 9};
                            uint32_t e = entry(w, b), m = entry(b, w);
                            bool same = material_score(e) == -material_score(m) &&
                                        material_white_scale(e) == material_black_scale(m) &&
                                        material_black_scale(e) == material_white_scale(m) &&
                                        material_phase(e) == material_phase(m) &&
                                        material_white_single_bishop(e) == material_black_single_bishop(m) &&
                                        material_black_single_bishop(e) == material_white_single_bishop(m);
                            if (!same && ++mismatches <= 5)
                                ADD_FAILURE() << std::hex << "entry " << e << " mirror " << m;
                        }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(MaterialTest, BuildIsRepeatable) {
    uint32_t start = entry(FULL, FULL);
    build_material_table();
    EXPECT_EQ(entry(FULL, FULL), start);
    EXPECT_EQ(material_table[0], 0xC0000000u);
}

struct RangeCase {
    const char* fen;
    bool out_of_range;
};

const RangeCase RANGE_CASES[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
    {"4k3/8/8/8/8/8/8/NN2K1N1 w - - 0 1", true},                // three white knights
    {"4k3/8/8/8/8/8/8/NN2K3 w - - 0 1", false},
    {"r3k1rr/8/8/8/8/8/8/4K3 b - - 0 1", true},                 // three black rooks
    {"4k3/8/8/8/8/3B4/8/4KB2 w - - 0 1", true},                 // two white bishops on light squares
    {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", false},                // one of each square colour
    {"4k3/8/8/8/8/8/3b4/2b1K3 w - - 0 1", true},                // two black bishops on dark squares
    {"4k3/8/8/8/8/8/8/QQ2K1Q1 w - - 0 1", true},                // three white queens
    {"qq2k3/8/8/8/8/8/8/4K3 w - - 0 1", false},
    {"4k1nn/7n/8/8/8/8/8/4K3 w - - 0 1", true},                 // three black knights
};

TEST_F(MaterialTest, OutOfRangeCounts) {
    for (const RangeCase& c : RANGE_CASES) {
        setup_fen(c.fen);
        EXPECT_EQ(material_out_of_range(), c.out_of_range) << c.fen;
    }
}

}  // namespace
