/*
 * Checks the precomputed board tables against values written out by hand, against rules that tie
 * one table to another, and against a slow reference. The tables are globals filled once for the
 * suite, and the tests then read them directly. Expected sets are spelled as square names and
 * turned into bitboards by the small helpers at the top. Magic lookups have too many occupancies
 * to list, so they are compared with walk_rays on random boards from a fixed seed, which makes a
 * failure repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "board/castling.h"
#include "board/slider_walk.h"
#include "board/tables.h"
#include "support/engine_fixture.h"

namespace {

class TablesTest : public ::testing::Test {
protected:
    // GoogleTest runs this once before the first test of the suite, not before each test, so a
    // test that changes a table leaves the change to those after it.
    static void SetUpTestSuite() { init_engine_for_tests(); }
};

// Squares count from a1 = 0 along the ranks: "e4" gives 3 * 8 + 4 = 28. The name must be a
// lower-case file letter and a rank digit, as nothing is checked here.
Square sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

Bitboard squares(std::initializer_list<const char*> names) {
    Bitboard b = 0;
    for (const char* n : names) b |= bit(sq(n));
    return b;
}

// A random subset of mask, each square kept with probability 1/2.
Bitboard random_subset(std::mt19937_64& rng, Bitboard mask) {
    Bitboard b = 0;
    // The loop works on a copy that pop_lsb empties, and draws one random number per square of the
    // mask. An empty mask draws none and gives 0.
    for (Bitboard m = mask; m;) {
        Square s = pop_lsb(m);
        if (rng() & 1) b |= bit(s);
    }
    return b;
}

// Exact values pin the generator, its seed and the order in which the tables are filled; a change
// to any of these shows up here even if the new keys are just as good.
TEST_F(TablesTest, ZobristKeysFromSeedOne) {
    EXPECT_EQ(zob_turn, 0x6fac86b3e19955cdull);
    EXPECT_EQ(zob_ep[0], 0x76b481e6b53451edull);
    EXPECT_EQ(zob_castle[0], 0x85946ad4c1b94e3aull);
    EXPECT_EQ(zob_piece[0][0], 0x9053e5c0033cfc94ull);
}

TEST_F(TablesTest, ZobristKeysAreDistinct) {
    // Reads the two-dimensional table as one run of 16 * 64 = 1024 keys, so rows of piece codes
    // that no piece uses must hold distinct keys too. With 16 castling keys, 8 en passant keys and
    // the turn key, 1049 are compared.
    std::vector<uint64_t> keys(zob_piece[0], zob_piece[0] + 16 * 64);
    keys.insert(keys.end(), zob_castle, zob_castle + 16);
    keys.insert(keys.end(), zob_ep, zob_ep + 8);
    keys.push_back(zob_turn);
    // Sorting brings equal keys side by side, so one pass over neighbours finds any duplicate.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

// The last square of each ray is left out of a mask, because a piece there cannot change which
// squares are attacked.
TEST_F(TablesTest, MagicMasks) {
    EXPECT_EQ(rook_mask[A1], squares({"a2", "a3", "a4", "a5", "a6", "a7", "b1", "c1", "d1", "e1", "f1", "g1"}));
    EXPECT_EQ(bishop_mask[A1], squares({"b2", "c3", "d4", "e5", "f6", "g7"}));
    // A rook inside the board ignores all four edges; one on an edge keeps it.
    EXPECT_EQ(rook_mask[D4], squares({"d2", "d3", "d5", "d6", "d7", "b4", "c4", "e4", "f4", "g4"}));
    EXPECT_EQ(rook_mask[H5], squares({"h2", "h3", "h4", "h6", "h7", "b5", "c5", "d5", "e5", "f5", "g5"}));
    for (Square s = 0; s < 64; ++s) {
        // The shift leaves as many index bits as the mask has squares, so each subset of the mask
        // can have its own index.
        EXPECT_EQ(bishop_shift[s], 64 - __builtin_popcountll(bishop_mask[s])) << s;
        EXPECT_EQ(rook_shift[s], 64 - __builtin_popcountll(rook_mask[s])) << s;
    }
}

// Offsets grow by the number of subsets of the square before. The bishop on a1 has 6 mask squares,
// so its shift is 64 - 6 = 58 and b1 starts at 64; b1 has 5, so c1 starts at 64 + 32 = 96. Rooks
// follow the bishops in the same numbering: a1 has 12 mask squares and 5248 + 4096 = 9344 is where
// b1 starts.
TEST_F(TablesTest, ShiftsAndOffsets) {
    EXPECT_EQ(bishop_shift[A1], 58);
    EXPECT_EQ(bishop_shift[D4], 55);
    EXPECT_EQ(rook_shift[A1], 52);
    EXPECT_EQ(rook_shift[B2], 54);
    EXPECT_EQ(bishop_offset[A1], 0);
    EXPECT_EQ(bishop_offset[B1], 64);
    EXPECT_EQ(bishop_offset[C1], 96);
    EXPECT_EQ(rook_offset[A1], 5248);
    EXPECT_EQ(rook_offset[B1], 9344);
    EXPECT_EQ(rook_offset[H8], 103552);
    EXPECT_EQ(bishop_magic[A1], 0x0048610528020080ull);
    EXPECT_EQ(rook_magic[C1], 0x0080100008600082ull);
}

TEST_F(TablesTest, MagicLookupMatchesRayWalk) {
    std::mt19937_64 rng(20240611);
    for (Square s = 0; s < 64; ++s) {
        for (int i = 0; i < 3000; ++i) {
            // Subsets of the mask are the occupancies that select the table entries. ASSERT is
            // used in this loop so that a bad table stops at its first mismatch instead of
            // printing thousands.
            Bitboard b = random_subset(rng, bishop_mask[s]);
            Bitboard r = random_subset(rng, rook_mask[s]);
            ASSERT_EQ(bishop_attacks(s, b), walk_rays(s, b, false)) << "square " << s;
            ASSERT_EQ(rook_attacks(s, r), walk_rays(s, r, true)) << "square " << s;
            // Whole boards: squares outside the mask must not matter.
            Bitboard full = i % 2 ? rng() & rng() : rng() & rng() & rng();
            // Varies how full the board is: every third board has about half its squares set, and
            // the others a quarter for odd i or an eighth for even i. Sparse boards let rays run
            // far, dense ones stop them early.
            if (i % 3 == 0) full = rng();
            ASSERT_EQ(bishop_attacks(s, full), walk_rays(s, full, false)) << "square " << s;
            ASSERT_EQ(rook_attacks(s, full), walk_rays(s, full, true)) << "square " << s;
            ASSERT_EQ(queen_attacks(s, full), walk_rays(s, full, false) | walk_rays(s, full, true));
        }
        // The empty and the full board are the two extremes, which random boards can easily miss.
        ASSERT_EQ(bishop_attacks(s, 0), bishop_lines[s]);
        ASSERT_EQ(rook_attacks(s, 0), rook_lines[s]);
        ASSERT_EQ(bishop_attacks(s, ALL_SQUARES), walk_rays(s, ALL_SQUARES, false));
        ASSERT_EQ(rook_attacks(s, ALL_SQUARES), walk_rays(s, ALL_SQUARES, true));
    }
}

TEST_F(TablesTest, PairGeometry) {
    // A 5 by 5 block without its own centre has 24 squares; in the corner only 3 by 3 of it lies
    // on the board, leaving 8.
    EXPECT_EQ(__builtin_popcountll(zone2[E4]), 24);
    EXPECT_EQ(__builtin_popcountll(zone2[A1]), 8);
    EXPECT_FALSE(zone2[E4] & bit(E4));
    EXPECT_EQ(king_attacks[A1], squares({"a2", "b1", "b2"}));
    EXPECT_EQ(knight_attacks[A1], squares({"b3", "c2"}));
    EXPECT_EQ(__builtin_popcountll(knight_attacks[E4]), 8);
    EXPECT_EQ(pawn_attacks[White][A2], squares({"b3"}));
    EXPECT_EQ(pawn_attacks[White][E4], squares({"d5", "f5"}));
    EXPECT_EQ(pawn_attacks[Black][H7], squares({"g6"}));
    EXPECT_EQ(pawn_attacks[Black][E4], squares({"d3", "f3"}));
    // The push table holds the single step only, even from the starting rank, and is empty on the
    // last rank.
    EXPECT_EQ(pawn_push[White][E2], squares({"e3"}));
    EXPECT_EQ(pawn_push[Black][E7], squares({"e6"}));
    EXPECT_EQ(pawn_push[White][E8], 0u);
    EXPECT_EQ(pawn_push[Black][E1], 0u);
    EXPECT_EQ(file_north[E6], squares({"e7", "e8"}));
    EXPECT_EQ(file_south[B2], squares({"b1"}));
    // The pawn's own rank belongs to both adjacent sets.
    EXPECT_EQ(adjacent_north[A6], squares({"b6", "b7", "b8"}));
    EXPECT_EQ(adjacent_south[D2], squares({"c2", "c1", "e2", "e1"}));
    EXPECT_EQ(queen_lines[D4], rook_lines[D4] | bishop_lines[D4]);
    EXPECT_EQ(__builtin_popcountll(rook_lines[D4]), 14);
    EXPECT_EQ(__builtin_popcountll(bishop_lines[D4]), 13);
}

TEST_F(TablesTest, CentreDiagonalAndKnightReach) {
    struct Case {
        const char* s;
        Bitboard expected;
    } cases[] = {
        {"b2", squares({"a1", "c3", "d4", "e5", "f6", "g7", "h8"})},
        {"g6", squares({"f5", "e4", "d3", "c2", "b1", "h7"})},
        {"b7", squares({"a8", "c6", "d5", "e4", "f3", "g2", "h1"})},
        {"f3", squares({"g2", "h1", "e4", "d5", "c6", "b7", "a8"})},
    };
    // Each case expects the diagonal that runs through the centre, without the square itself: g6
    // takes b1-h7 and not the shorter e8-h5.
    for (const Case& c : cases) EXPECT_EQ(centre_diagonal[sq(c.s)], c.expected) << c.s;

    // Every square shares a knight square with itself; from a1 the shared
    // squares are b3 and c2.
    for (Square s = 0; s < 64; ++s) EXPECT_TRUE(knight_reach2[s] & bit(s)) << s;
    // From b3 a knight reaches a1, c1, d2, d4, a5 and c5, and from c2 a1, a3, b4, d4, e3 and e1.
    // The union has ten squares, since a1 and d4 occur in both.
    EXPECT_EQ(knight_reach2[A1], squares({"a1", "c1", "d2", "d4", "a5", "c5", "a3", "b4", "e3", "e1"}));
}

TEST_F(TablesTest, BetweenAndLine) {
    struct Case {
        const char *a, *b;
        Bitboard between, line;
    } cases[] = {
        {"a1", "h8", squares({"b2", "c3", "d4", "e5", "f6", "g7"}), squares({"b2", "c3", "d4", "e5", "f6", "g7"})},
        {"c3", "e5", squares({"d4"}), squares({"a1", "b2", "d4", "f6", "g7", "h8"})},
        {"e2", "e6", squares({"e3", "e4", "e5"}), squares({"e1", "e3", "e4", "e5", "e7", "e8"})},
        {"h4", "d4", squares({"g4", "f4", "e4"}), squares({"a4", "b4", "c4", "e4", "f4", "g4"})},
        {"b6", "d4", squares({"c5"}), squares({"a7", "c5", "e3", "f2", "g1"})},
        {"e4", "e5", 0, squares({"e1", "e2", "e3", "e6", "e7", "e8"})},
        {"e4", "f5", 0, squares({"b1", "c2", "d3", "g6", "h7"})},
        {"a1", "b3", 0, 0},
        {"e4", "g5", 0, 0},
    };
    // Both tables leave out the two given squares, but line runs on to the board edges: c3 and e5
    // have only d4 between them, while their line also holds a1, b2, f6, g7 and h8. Pairs that
    // share no line give 0 in both.
    for (const Case& c : cases) {
        EXPECT_EQ(between[sq(c.a)][sq(c.b)], c.between) << c.a << c.b;
        EXPECT_EQ(between[sq(c.b)][sq(c.a)], c.between) << c.b << c.a;
        EXPECT_EQ(line[sq(c.a)][sq(c.b)], c.line) << c.a << c.b;
    }
    for (Square s = 0; s < 64; ++s) EXPECT_EQ(between[s][s] | line[s][s], 0u);
}

TEST_F(TablesTest, FileAndRankTables) {
    EXPECT_EQ(ranks_north[5], rank_mask(6) | rank_mask(7));
    EXPECT_EQ(ranks_south[1], rank_mask(0));
    EXPECT_EQ(ranks_north[7], 0u);
    EXPECT_EQ(files_west[2], file_mask(0) | file_mask(1));
    EXPECT_EQ(files_east[6], file_mask(7));
    EXPECT_EQ(files_west[0], 0u);
    EXPECT_EQ(adjacent_files[0], file_mask(1));
    EXPECT_EQ(adjacent_files[4], file_mask(3) | file_mask(5));
    EXPECT_EQ(adjacent_files[7], file_mask(6));

    // Shelter files (outer, middle, inner); the order turns at the e-file.
    const int expected[8][3] = {{0, 1, 2}, {0, 1, 2}, {1, 2, 3}, {2, 3, 4},
                                {5, 4, 3}, {6, 5, 4}, {7, 6, 5}, {7, 6, 5}};
    // Files 0 and 7 repeat the sets of files 1 and 6, so that there are always three real files.
    for (int f = 0; f < 8; ++f) {
        EXPECT_EQ(shelter_outer[f], file_mask(expected[f][0])) << f;
        EXPECT_EQ(shelter_middle[f], file_mask(expected[f][1])) << f;
        EXPECT_EQ(shelter_inner[f], file_mask(expected[f][2])) << f;
    }
}

TEST_F(TablesTest, FenLetterMapAndConstants) {
    const char* letters = "PNBRQKpnbrqk";
    // Black's code is White's plus one, as in P = 2 and p = 3. No letter maps to 8 or 9.
    const int codes[] = {2, 4, 6, 10, 12, 14, 3, 5, 7, 11, 13, 15};
    int mapped = 0;
    for (int ch = 0; ch < 256; ++ch) {
        // strchr also finds the terminating zero, so ch 0 would count as a hit at index 12, past
        // the end of codes.
        const char* hit = ch ? std::strchr(letters, ch) : nullptr;
        if (hit) {
            EXPECT_EQ(fen_piece[ch], codes[hit - letters]) << char(ch);
            ++mapped;
        } else {
            EXPECT_EQ(fen_piece[ch], 0) << ch;
        }
    }
    EXPECT_EQ(mapped, 12);

    // The rights a move keeps, as the standard game's castling tables give them.
    setup_castling(STANDARD_CASTLING);
    for (Square s = 0; s < 64; ++s) {
        // Each corner clears one bit: a1 4, h1 1, a8 8 and h8 2. A king square clears both bits of
        // its side, so e1 keeps 255 - 5 = 250.
        int keep = 255;
        if (s == A1) keep = 251;
        if (s == E1) keep = 250;
        if (s == H1) keep = 254;
        if (s == A8) keep = 247;
        if (s == E8) keep = 245;
        if (s == H8) keep = 253;
        EXPECT_EQ(castle_keep[s], keep) << s;
    }
    // Values are positive for both colours.
    EXPECT_EQ(piece_value[WHITE_PAWN], 90);
    EXPECT_EQ(piece_value[BLACK_BISHOP_DARK], 325);
    EXPECT_EQ(piece_value[WHITE_ROOK], 510);
    EXPECT_EQ(piece_value[BLACK_QUEEN], 975);
    EXPECT_EQ(piece_value[WHITE_KING], 30000);
    EXPECT_EQ(piece_value[EMPTY], 0);
}

}  // namespace
