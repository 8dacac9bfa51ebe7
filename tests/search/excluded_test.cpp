// The excluded-move searches of the singular test.
#include "search/search_test_support.h"

namespace {

// White's only legal move is a3a4 (the king is boxed in by the black king
// and the h3 pawn).
constexpr const char* ONE_MOVE = "8/8/8/8/8/P6p/5k1P/7K w - - 0 1";
// White in check by the queen on d2; the bishop on h3 covers f1, so Kxd2 is
// the only evasion.
constexpr const char* ONE_EVASION = "4k3/8/8/8/8/7b/3q4/4K3 w - - 0 1";

TEST(Excluded, OnlyTheExcludedMoveLeavesBetaMinusOne) {
    for (int beta : {-500, 0, 500}) {
        for (int depth : {2, 4, 7}) {
            fresh_position(ONE_MOVE);
            EXPECT_EQ(excluded(beta, depth, mv("a3a4")), beta - 1) << beta << " depth " << depth;
        }
    }
    // As a killer it is left out too.
    fresh_position(ONE_MOVE);
    current->killers[0] = uint16_t(mv("a3a4"));
    EXPECT_EQ(excluded(-500, 4, mv("a3a4")), -501);
    // Nothing excluded: the move reaches the low bound.
    fresh_position(ONE_MOVE);
    EXPECT_GE(excluded(-500, 4, 0), -500);
}

TEST(Excluded, InCheckOnlyTheExcludedEvasionLeavesBetaMinusOne) {
    for (int beta : {-500, 0, 500}) {
        fresh_position(ONE_EVASION);
        current->capture_targets = ALL_SQUARES;
        EXPECT_EQ(excluded_evasions(beta, 4, mv("e1d2")), beta - 1) << beta;
    }
    fresh_position(ONE_EVASION);
    current->capture_targets = ALL_SQUARES;
    EXPECT_GE(excluded_evasions(-500, 4, 0), -500);
}

TEST(Excluded, NoHashStoreAtTheNode) {
    fresh_position(ONE_MOVE);
    excluded(-500, 4, 0);
    EXPECT_EQ(main_entry(), nullptr);
}

}  // namespace
