#include <gtest/gtest.h>

#include <functional>

#include "board/board.h"
#include "board/board_check.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "eval/material.h"
#include "support/engine_fixture.h"

namespace {

class BoardCheckTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_engine_for_tests(); }
};

// parse_fen takes these without judging them; the position command refuses
// each, so none may reach the search.
TEST_F(BoardCheckTest, UnsoundPositionsAreFound) {
    const char* sound[] = {
        START_FEN,
        "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
        "4k3/8/8/8/4pP2/8/8/4K3 b - f3 0 1",
        "QQQQQQQQ/QQQQQQQk/8/8/8/8/8/K7 b - - 0 1",   // 15 queens and a king
    };
    for (const char* fen : sound) {
        setup_fen(fen);
        EXPECT_TRUE(position_is_sound()) << fen;
        EXPECT_TRUE(incremental_state_ok()) << fen;
    }
    const char* unsound[] = {
        "4k3/8/8/8/8/8/8/4KK2 w - - 0 1",                  // two white kings
        "8/8/8/8/8/8/8/4K3 w - - 0 1",                     // no black king
        "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1",                 // Black, not to move, in check
        "4k3/3P4/8/8/8/8/8/4K3 w - - 0 1",                 // checked by a pawn
        "4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1",           // nine pawns
        "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",                  // pawn on the last rank
        "4k3/8/8/8/8/8/8/p3K3 b - - 0 1",                  // pawn on the first rank
        "QQQQQQQQ/QQQQQQQk/8/8/8/8/8/KQ6 b - - 0 1",       // 17 white pieces
        "r3k2r/8/8/8/8/8/8/R3K1R1 w KQkq - 0 1",           // right without its rook
        "r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1",            // rights without their king
    };
    for (const char* fen : unsound) {
        setup_fen(fen);
        EXPECT_FALSE(position_is_sound()) << fen;
    }

    // En passant squares that no double step can have left.
    struct {
        const char* fen;
        Square ep;
    } bad_ep[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", D5},   // wrong rank
        {"4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", D6},    // no pawn passed it
        {"4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", D6},    // no pawn to take
        {"4k3/8/3p4/3pP3/8/8/8/4K3 w - - 0 1", D6}, // occupied
    };
    for (const auto& c : bad_ep) {
        setup_fen(c.fen);
        current->ep_square = uint8_t(c.ep);
        EXPECT_FALSE(position_is_sound()) << c.fen;
    }
}

// Each incrementally kept field, damaged alone, fails the check.
TEST_F(BoardCheckTest, EachDamagedFieldIsFound) {
    const std::function<void()> damage[] = {
        [] { current->key ^= 1; },
        [] { current->pawn_key ^= 1ull << 40; },
        [] { current->material += 1; },
        [] { current->material ^= MATERIAL_OVERFLOW; },
        [] { current->pst += 65536; },             // the endgame half only
        [] { current->attacks[D1] ^= bit(D4); },
        [] { current->attacks[F8] ^= bit(H6); },
        [] { pos.bb[WHITE_PAWN] ^= bit(E4); },
        [] { pos.bb[Black] ^= bit(B8); },
        [] { pos.board[G1] = EMPTY; },
        [] { key_history[key_history_count] ^= 1; },
    };
    const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    int i = 0;
    for (const auto& d : damage) {
        setup_fen(fen);
        make_move<White>(make_move_value(E1, G1, FLAG_CASTLE));
        ASSERT_TRUE(incremental_state_ok());
        d();
        EXPECT_FALSE(incremental_state_ok()) << "damage " << i;
        ++i;
    }
}

// The debug build stops at the first move after a damaged key.
TEST_F(BoardCheckTest, DebugBuildStopsOnADamagedKey) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled out";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            setup_fen(START_FEN);
            current->key ^= 1;
            make_move<White>(make_move_value(E2, E4));
        },
        "board check at ply 1: key");
    EXPECT_DEATH(
        {
            setup_fen(START_FEN);
            make_move<White>(make_move_value(G1, F3));
            unmake_move<White>(make_move_value(G1, H3));   // not the move that was made
        },
        "Assertion");
#endif
}

}  // namespace
