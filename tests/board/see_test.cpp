// Static exchange against hand-worked exchanges. Each case names the step of
// the exchange test that decides it.
#include <gtest/gtest.h>

#include "board/board.h"
#include "board/move_tests.h"
#include "eval/evaluate.h"
#include "support/engine_fixture.h"

namespace {

// The margin is the balance the capture has to reach, in the units of piece_value, and reaching it
// exactly is enough: an equal trade passes with margin 0.
struct SeeCase {
    const char* fen;
    const char* move;
    uint32_t flag;
    int margin;
    int expected;
    const char* why;
};

// Many rows come in pairs that differ by one piece or only by the margin, so the flip in expected
// ties the outcome to that difference. Queen takes a defended pawn is 90 - 975 = -885, far below
// 0. In the c3d5 pair with margin -200, the queen behind the rook lets White win two pawns for the
// knight, 180 less a knight. Without her White stops after one pawn, 90 less a knight, and the
// margin lies between the two.
const SeeCase CASES[] = {
    // Early answers.
    {"4k3/2p5/3q4/4P3/8/8/8/4K3 w - - 0 1", "e5d6", 0, 0, 1, "pawn takes a defended queen: won outright"},
    {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", 0, 0, 0, "queen takes a pawn-defended pawn: the pawn bound"},
    {"4k3/8/8/8/8/3p4/2p5/3K4 w - - 0 1", "d1c2", 0, 0, 1, "any king move"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", FLAG_EP, 500, 1, "any en passant capture"},
    {"4k3/8/8/3n4/8/8/8/3RK3 w - - 0 1", "d1d5", 0, 300, 1, "nothing attacks the square"},
    {"8/7k/5p2/4p3/8/3N4/8/1B2K3 w - - 0 1", "d3e5", 0, 0, 1, "the capture uncovers a check"},
    {"4k3/8/8/3p4/5n2/8/8/3RK3 w - - 0 1", "d1d5", 0, 0, 0, "rook takes a knight-defended pawn: the minor bound"},
    {"4k3/8/8/3n4/8/1b6/8/3QK3 w - - 0 1", "d1d5", 0, 0, 0, "queen takes a bishop-defended knight: the bishop bound"},
    {"4k3/8/8/3n4/8/1b6/8/3QK3 w - - 0 1", "d1d5", 0, -700, 1, "the same with a margin below the loss"},
    {"4k3/8/2p5/3n4/8/4N3/8/4K3 w - - 0 1", "e3d5", 0, 0, 1, "equal trade"},
    {"4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", 0, -50, 0, "knight for a pawn, margin -50"},
    {"4k3/8/2p5/3b4/8/5B2/8/4K3 w - - 0 1", "f3d5", 0, -50, 1, "bishop for bishop, margin -50"},
    // The exchange loop.
    {"7k/3p4/4n3/8/8/8/4R3/4R1K1 w - - 0 1", "e2e6", 0, -100, 1, "second rook behind the first recaptures"},
    {"7k/3p4/4n3/8/8/8/4R3/6K1 w - - 0 1", "e2e6", 0, -100, 0, "no second rook"},
    {"3r3k/8/2p5/3p4/8/2NR4/8/3Q3K w - - 0 1", "c3d5", 0, -200, 1, "queen joins behind the rook"},
    {"3r3k/8/2p5/3p4/8/2NR4/8/7K w - - 0 1", "c3d5", 0, -200, 0, "no queen behind the rook"},
    {"7k/1b6/2p5/3p4/8/2N5/8/3R3K w - - 0 1", "c3d5", 0, -200, 0, "bishop joins behind the recapturing pawn"},
    {"7k/8/2p5/3p4/8/2N5/8/3R3K w - - 0 1", "c3d5", 0, -200, 1, "no bishop behind the pawn"},
    {"7k/8/2p5/3p4/8/2NR4/7K/3q4 w - - 0 1", "c3d5", 0, -200, 1, "our rook leaving does not bring their queen in"},
    {"4r2k/8/3p4/4n3/5K2/8/8/4R3 w - - 0 1", "e1e5", 0, -150, 0, "our king would be taken"},
    {"7k/8/3p4/4n3/5K2/8/8/4R3 w - - 0 1", "e1e5", 0, -150, 1, "our king recaptures safely"},
    {"8/8/3k4/4p3/8/2B5/8/4R2K w - - 0 1", "e1e5", 0, 0, 1, "their king recaptured into our bishop"},
    {"8/8/3k4/4p3/8/8/8/4R2K w - - 0 1", "e1e5", 0, 0, 0, "their king recaptures"},
    // Black to move, mirror of the queen x-ray.
    {"3q3k/8/2nr4/8/3P4/2P5/8/3R3K b - - 0 1", "c6d4", 0, -200, 1, "black queen joins behind the rook"},
    {"7k/8/2nr4/8/3P4/2P5/8/3R3K b - - 0 1", "c6d4", 0, -200, 0, "no black queen"},
};

// Only the first four characters are read, so a promotion letter would be ignored and the flag
// must come from the row.
Move mv(const char* t, uint32_t flag) {
    return make_move_value((t[0] - 'a') + 8 * (t[1] - '1'), (t[2] - 'a') + 8 * (t[3] - '1'), flag);
}

TEST(See, HandWorkedExchanges) {
    init_engine_for_tests();
    for (const SeeCase& c : CASES) {
        setup_fen(c.fen);
        // Has to follow setup_fen, so that the evaluation belongs to this row's position when the
        // exchange is judged.
        evaluate_position();
        const Move m = mv(c.move, c.flag);
        const int got = side_to_move() == White ? see_ok<White>(m, c.margin) : see_ok<Black>(m, c.margin);
        // The FEN is part of the message because the same move, d1d5 for example, occurs in
        // several rows.
        EXPECT_EQ(got, c.expected) << c.fen << " " << c.move << " margin " << c.margin << ": " << c.why;
    }
}

}  // namespace
