/*
 * Checks how a FEN text becomes the engine's position. Each test sets up one or more texts and
 * then reads the globals that result: the ply record at current, the placement in pos, the key
 * history and the table generation. Expected keys are mostly rebuilt from the Zobrist tables,
 * which fixes which parts enter each key. Since every setup overwrites the same globals, a test
 * that compares two positions copies the first key before it sets up the second.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "board/tables.h"
#include "eval/material.h"
#include "search/tt.h"
#include "support/engine_fixture.h"

namespace {

class FenTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, not before each one. The position globals
    // carry over between tests, so each test must set up its own position first.
    static void SetUpTestSuite() { init_engine_for_tests(); }
};

// Every bitboard agrees with the board array and the colour sets are the
// unions of their codes.
void expect_consistent_placement() {
    Bitboard colour[2] = {0, 0};
    // Codes 0 and 1 are skipped because those two bitboards are the colour sets, checked after the
    // loop.
    for (int code = 2; code < 16; ++code) {
        Bitboard expected = 0;
        for (Square s = 0; s < 64; ++s)
            if (pos.board[s] == code) expected |= bit(s);
        EXPECT_EQ(pos.bb[code], expected) << "code " << code;
        // The low bit of a piece code is its colour, so codes 2 and 3 go to different sets.
        colour[code & 1] |= pos.bb[code];
    }
    EXPECT_EQ(pos.bb[White], colour[White]);
    EXPECT_EQ(pos.bb[Black], colour[Black]);
    EXPECT_EQ(pos.bb[White] & pos.bb[Black], 0u);
    // The loop above starts at code 2 and would not notice a square that holds 1, which is no
    // piece.
    for (Square s = 0; s < 64; ++s) EXPECT_NE(pos.board[s], 1) << s;
}

TEST_F(FenTest, StartPosition) {
    setup_fen(START_FEN);
    EXPECT_EQ(current, ply_stack);
    // These two literals pin the contents of the Zobrist tables too. Tests that rebuild their keys
    // from the tables would still pass if the random numbers changed.
    EXPECT_EQ(current->key, 0xfe20ab45636ffacdull);
    EXPECT_EQ(current->pawn_key, 0x1dde91e0cb742ae4ull);
    EXPECT_EQ(current->turn, White);
    EXPECT_EQ(current->castle_flags, 15);
    EXPECT_EQ(current->ep_square, 0);
    EXPECT_EQ(current->fifty, 0);
    EXPECT_EQ(current->material & MATERIAL_OVERFLOW, 0);
    EXPECT_EQ(key_history_count, 0);
    // The count is the index of the newest key, not the number of keys: with count 0, entry 0
    // already holds the current position.
    EXPECT_EQ(key_history[0], current->key);
    EXPECT_EQ(pos.board[E1], WHITE_KING);
    EXPECT_EQ(pos.board[D8], BLACK_QUEEN);
    EXPECT_EQ(pos.board[C1], WHITE_BISHOP_DARK);
    EXPECT_EQ(pos.board[F1], WHITE_BISHOP_LIGHT);
    EXPECT_EQ(pos.board[C8], BLACK_BISHOP_LIGHT);
    EXPECT_EQ(pos.board[F8], BLACK_BISHOP_DARK);
    EXPECT_EQ(occupancy(), 0xffff00000000ffffull);
    // Slider sets of the start position: only the queens' and bishops' short
    // diagonals and the rooks' single neighbours.
    EXPECT_EQ(current->attacks[A1], bit(A2) | bit(B1));
    // A slider's set includes the first occupied square in each direction, even one held by its
    // own side: b2 and d2 are White's pawns.
    EXPECT_EQ(current->attacks[C1], bit(B2) | bit(D2));
    EXPECT_EQ(current->attacks[D8], bit(C8) | bit(E8) | bit(C7) | bit(D7) | bit(E7));
    expect_consistent_placement();
}

TEST_F(FenTest, EmptyBoardWithoutCastling) {
    setup_fen("8/8/8/8/8/8/8/8 w - - 0 1");
    for (Square s = 0; s < 64; ++s) EXPECT_EQ(pos.board[s], EMPTY);
    for (Bitboard b : pos.bb) EXPECT_EQ(b, 0u);
    EXPECT_EQ(current->castle_flags, 0);
    EXPECT_EQ(current->material, 0);
    EXPECT_EQ(current->pst, 0);
    // The full key contains zob_piece[0][0] even on an empty board and the pawn key does not; the
    // word for the castling rights is in both.
    EXPECT_EQ(current->key, zob_piece[0][0] ^ zob_castle[0]);
    EXPECT_EQ(current->pawn_key, zob_castle[0]);
}

// The text has one bishop letter per side, but there are two codes per side. The square decides,
// so the c-file bishop is dark for White and light for Black.
TEST_F(FenTest, BishopCodeFollowsSquareColour) {
    setup_fen("2b2b2/8/8/8/8/8/8/2B2B2 w - - 0 1");
    EXPECT_EQ(pos.board[C1], WHITE_BISHOP_DARK);
    EXPECT_EQ(pos.board[F1], WHITE_BISHOP_LIGHT);
    EXPECT_EQ(pos.board[C8], BLACK_BISHOP_LIGHT);
    EXPECT_EQ(pos.board[F8], BLACK_BISHOP_DARK);
    expect_consistent_placement();
}

TEST_F(FenTest, KeyParts) {
    setup_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    const uint64_t white = current->key;
    EXPECT_EQ(white, zob_piece[0][0] ^ zob_castle[0] ^ zob_piece[WHITE_KING][E1] ^ zob_piece[BLACK_KING][E8]);
    EXPECT_EQ(current->pawn_key, zob_castle[0] ^ zob_piece[WHITE_KING][E1] ^ zob_piece[BLACK_KING][E8]);
    setup_fen("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    EXPECT_EQ(current->turn, Black);
    EXPECT_EQ(current->key, white ^ zob_turn);
    // Pieces other than pawns and kings stay out of the pawn key.
    setup_fen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    EXPECT_EQ(current->pawn_key, zob_castle[0] ^ zob_piece[WHITE_KING][E1] ^ zob_piece[BLACK_KING][E8]);
    // The rook changes the full key by exactly its own word, since everything else matches the
    // first position.
    EXPECT_EQ(current->key, white ^ zob_piece[WHITE_ROOK][A1]);
}

// The bits are K 1, k 2, Q 4 and q 8, so Kq gives 1 + 8 = 9 and Qk gives 4 + 2 = 6. The bit order
// differs from the order K, Q, k, q in which the letters are read.
TEST_F(FenTest, CastlingLetters) {
    struct Case {
        const char* field;
        int flags;
    } cases[] = {
        {"KQkq", 15}, {"Kq", 9}, {"-", 0}, {"K", 1}, {"Q", 4}, {"k", 2}, {"q", 8}, {"Qk", 6}, {"KQ", 5}, {"kq", 10},
        {"qK", 8},   // out of order: letters after the q are not read
    };
    for (const Case& c : cases) {
        setup_fen(std::string("r3k2r/8/8/8/8/8/8/R3K2R w ") + c.field + " - 0 1");
        EXPECT_EQ(current->castle_flags, c.flags) << c.field;
    }
    setup_fen("r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1");
    const uint64_t kq = current->key, kq_pawn = current->pawn_key;
    setup_fen("r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1");
    // The castling word is one table entry chosen by the whole flag value, not a combination of
    // one word per right. Having no rights also has its word, entry 0, so both appear in the
    // difference.
    EXPECT_EQ(kq ^ current->key, zob_castle[9] ^ zob_castle[0]);
    EXPECT_EQ(kq_pawn ^ current->pawn_key, zob_castle[9] ^ zob_castle[0]);
}

// The square is kept only when it is empty, an enemy pawn stands where the double step ends, and a
// pawn of the side to move stands beside that pawn. Otherwise 0 is stored, meaning none.
TEST_F(FenTest, EnPassantAcceptance) {
    struct Case {
        const char* fen;
        int ep;
    } cases[] = {
        // Black to move after e2-e4.
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", E3},
        {"4k3/8/8/8/4Pp2/8/8/4K3 b - e3 0 1", E3},
        {"4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", 0},        // nobody can take
        {"4k3/8/8/8/4P3/3p4/8/4K3 b - e3 0 1", 0},      // a pawn behind is not beside
        {"4k3/8/8/8/3PP3/8/8/4K3 b - e3 0 1", 0},       // a pawn of the wrong colour
        {"4k3/8/8/8/3pP3/4n3/8/4K3 b - e3 0 1", 0},     // the passed square is occupied
        {"4k3/8/8/8/3p1P2/8/8/4K3 b - e3 0 1", 0},      // no pawn made the double step
        {"4k3/8/8/8/P7/7p/8/4K3 b - a3 0 1", 0},        // no wrap from the a-file to the h-file
        {"4k3/8/8/8/6pP/8/8/4K3 b - h3 0 1", H3},
        {"4k3/8/8/8/p6P/8/8/4K3 b - h3 0 1", 0},        // no wrap from the h-file to the a-file
        // White to move after d7-d5.
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", D6},
        {"4k3/8/8/2Pp4/8/8/8/4K3 w - d6 0 1", D6},
        {"4k3/8/8/3p4/8/8/8/4K3 w - d6 0 1", 0},
        {"4k3/8/8/p7/7P/8/8/4K3 w - a6 0 1", 0},        // h4 is not beside a5
        {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", 0},
    };
    for (const Case& c : cases) {
        setup_fen(c.fen);
        EXPECT_EQ(current->ep_square, c.ep) << c.fen;
        // The key holds the en passant file only when the square was kept.
        const std::string fen(c.fen);
        const size_t field = fen.rfind(" 0 1");
        // The search starts one character before the space found above, so it finds the space in
        // front of the en passant field: "b - e3 0 1" becomes "b - - 0 1".
        const size_t start = fen.rfind(' ', field - 1) + 1;
        const std::string without = fen.substr(0, start) + "-" + fen.substr(field);
        const uint64_t key = current->key;
        setup_fen(without);
        // The word depends on the file alone, taken from the low three bits, so e3 and e6 would
        // share one. A refused square must leave the key as if the text had "-".
        EXPECT_EQ(key ^ current->key, c.ep ? zob_ep[c.ep & 7] : 0) << c.fen;
    }
}

TEST_F(FenTest, TwoSetupsShareTheKeyAndAdvanceTheGeneration) {
    setup_fen("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    const uint64_t key = current->key;
    const uint16_t generation = tt_generation;
    setup_fen("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    EXPECT_EQ(current->key, key);
    // The cast matters at the wrap: after generation 65535 the expected value is 0, not 65536.
    EXPECT_EQ(tt_generation, uint16_t(generation + 1));
}

TEST_F(FenTest, ClocksAreNotRead) {
    setup_fen("4k3/8/8/8/8/8/8/4K3 w - - 57 90");
    EXPECT_EQ(current->fifty, 0);
}

TEST_F(FenTest, RecordAndHistoryAreReset) {
    setup_fen(START_FEN);
    // Moves current away and dirties record 0, the one a setup goes back to, so leftovers from an
    // earlier search would show.
    current = ply_stack + 5;
    ply_stack[0].killers[0] = 1234;
    ply_stack[0].eval_key = 99;
    key_history_count = 17;
    setup_fen("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    EXPECT_EQ(current, ply_stack);
    EXPECT_EQ(current->killers[0], 0);
    EXPECT_EQ(current->eval_key, 0u);
    EXPECT_EQ(key_history_count, 0);
    EXPECT_EQ(key_history[0], current->key);
}

// The limits hold per side: two knights, two rooks, two queens and one bishop on each square
// colour. Four queens split evenly therefore pass, while three for one side do not.
TEST_F(FenTest, ExcessPiecesSetTheOverflowBit) {
    struct Case {
        const char* fen;
        bool overflow;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/NNN1K3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/NN2K3 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/B1B1K3 w - - 0 1", true},     // two dark-squared bishops
        {"4k3/8/8/8/8/8/8/BB2K3 w - - 0 1", false},     // a bishop pair
        {"rrr1k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/QQQ1K3 w - - 0 1", true},
        {"qq2k3/8/8/8/8/8/8/QQ2K3 w - - 0 1", false},
    };
    for (const Case& c : cases) {
        setup_fen(c.fen);
        EXPECT_EQ((current->material & MATERIAL_OVERFLOW) != 0, c.overflow) << c.fen;
    }
    // The sum part is kept even when the table cannot be read.
    setup_fen("4k3/8/8/8/8/8/8/NNN1K3 w - - 0 1");
    // The third knight is still counted, and the kings add nothing to the sum.
    EXPECT_EQ(current->material & ~MATERIAL_OVERFLOW, 3 * material_radix[WHITE_KNIGHT]);
}

TEST_F(FenTest, UnknownLettersAreEmptySquares) {
    setup_fen("rnbxkbnr/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(pos.board[C8], BLACK_BISHOP_LIGHT);
    // The unknown letter still uses up one square. If it were skipped, the king would land on d8
    // and the rest of the rank would shift with it.
    EXPECT_EQ(pos.board[D8], EMPTY);
    EXPECT_EQ(pos.board[E8], BLACK_KING);
    EXPECT_EQ(pos.board[H8], BLACK_ROOK);
    expect_consistent_placement();
}

// Damaged texts are parsed from a buffer of exactly their length, so a read
// past the terminator leaves the allocation and the sanitizer build sees it.
TEST_F(FenTest, DamagedTextStaysInBounds) {
    std::vector<std::string> texts = {
        "",
        "9",
        "99999999999999999999999999999",
        "8/8/8/8/8/8/8/8/8/8/8/8 w KQkq e3 0 1",
        "////////////////////////////////////////k",
        "        pppppppp",
        "\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01P",
        "\xff\xfe\x80\x90/\xc3\xa9/8/8/8/8/8/8 w",
        "rnbqkbnr/pppppppp",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR ",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq ",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq e",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq z9 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq h0 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq a@ 0 1",
        "ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp",
        "1p1p1p1p9p9p9/0000000000000000p/!!!!!!!!!!!!!!!!q w",
        std::string(100000, '/') + "K",
        std::string(100000, ' ') + "K",
        std::string(100000, '9'),
    };
    for (const std::string& t : texts) {
        std::vector<char> exact(t.begin(), t.end());
        exact.push_back('\0');
        std::vector<char> heap(exact);   // no spare capacity beyond the NUL
        heap.shrink_to_fit();
        // The checks below do not say which position a damaged text gives, only that the state
        // stays consistent and its values in range.
        parse_fen(heap.data());
        EXPECT_EQ(current, ply_stack);
        EXPECT_LE(current->castle_flags, 15);
        // Fields such as z9, h0 and a@ name no square of the board, yet the stored value must
        // remain a valid square number.
        EXPECT_LT(current->ep_square, 64);
        expect_consistent_placement();
    }
}

TEST_F(FenTest, ShortTextsReadAsFarAsTheyGo) {
    setup_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b");
    EXPECT_EQ(current->turn, Black);
    EXPECT_EQ(current->castle_flags, 0);
    EXPECT_EQ(pos.board[E1], WHITE_KING);
    setup_fen("4k3/8/8/8/8/8/8/4K3");
    // The setup before this one left Black to move, so White here shows that a missing field gets
    // its default and not the old value.
    EXPECT_EQ(current->turn, White);
    EXPECT_EQ(pos.board[E8], BLACK_KING);
}

}  // namespace
