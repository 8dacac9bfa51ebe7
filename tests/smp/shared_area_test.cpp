// What a position snapshot carries to a helper process beyond the board: the
// castling squares of the game, which a helper set up for another game (or
// none) must take over before it searches a Chess960 position.
#include <gtest/gtest.h>

#include <cstring>

#include "board/board_check.h"
#include "board/castling.h"
#include "board/make_move.h"
#include "search/search_test_support.h"
#include "smp/shared_area.h"

namespace {

PositionSnapshot snapshot;

TEST(PositionSnapshot, CarriesTheCastlingSquares) {
    // The king on f1 castles with g1 (they swap) or a1; Black likewise.
    fresh_position("r4kr1/pppppppp/8/8/8/8/PPPPPPPP/R4KR1 w GAga - 0 1");
    const uint64_t game = castling_word();
    snapshot_position(&snapshot);

    // A helper that still holds the standard tables.
    setup_castling(STANDARD_CASTLING);
    ASSERT_NE(castling_word(), game);
    restore_position(&snapshot, 2);
    EXPECT_EQ(castling_word(), game);
    EXPECT_EQ(std::memcmp(&castling_squares(), &snapshot.state.castling_word, sizeof(CastlingSquares)), 0);
    EXPECT_TRUE(incremental_state_ok());

    // Its castling moves are the game's: the king-side one swaps king and rook.
    const Move castle = castling[castle_index(White, true)].move;
    EXPECT_EQ(castle, make_move_value(F1, G1, FLAG_CASTLE));
    make_move<White>(castle);
    EXPECT_EQ(pos.board[G1], WHITE_KING);
    EXPECT_EQ(pos.board[F1], WHITE_ROOK);
    EXPECT_TRUE(incremental_state_ok());
    unmake_move<White>(castle);
    EXPECT_EQ(pos.board[F1], WHITE_KING);
    EXPECT_EQ(pos.board[G1], WHITE_ROOK);
    current = ply_stack;
}

}  // namespace
