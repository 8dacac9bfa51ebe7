#include "eval/evaluate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/make_move.h"
#include "eval/material.h"
#include "eval/mirror_check.h"
#include "support/engine_fixture.h"

namespace {

int eval_of(const std::string& fen) {
    init_engine_for_tests();
    return evaluate_fen(fen).eval;
}

TEST(Evaluate, StartPosition) {
    init_engine_for_tests();
    for (const char* side : {"w", "b"}) {
        SCOPED_TRACE(side);
        const EvalResult r = evaluate_fen(std::string("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR ") + side +
                                          " KQkq - 0 1");
        EXPECT_EQ(r.eval, 0);
        // Pawns, knights, king and the blocked sliders cover ranks 2 and 3
        // and b1-g1.
        EXPECT_EQ(r.white_attacks, 0x0000000000ffff7eull);
        EXPECT_EQ(r.black_attacks, 0x7effff0000000000ull);
        EXPECT_EQ(r.white_pawn_attacks, 0x0000000000ff0000ull);
        EXPECT_EQ(r.black_pawn_attacks, 0x0000ff0000000000ull);
        EXPECT_EQ(r.white_king_blockers | r.black_king_blockers | r.threatened, 0u);
    }
}

TEST(Evaluate, BareKnightsCannotWin) {
    EXPECT_EQ(eval_of("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1"), 0);
    EXPECT_EQ(eval_of("4k3/8/8/8/8/8/8/1N2KN2 b - - 0 1"), 0);
}

TEST(Evaluate, KingAndPawnAgainstKing) {
    // e5, e6 against e8 is won with either side to move. Worked by hand:
    // pst (-13, 35), blocked e5 - (3, 10), pawn entry (7, 37), free passer
    // path (5, 10): e = (-4, 72) at phase 0, plus 250 of material = 322;
    // few pawn files take 25 * 100 >> 6 = 39; the table adds 300 before the
    // scale 13 / 15: (283 + 300) * 13 / 15 = 505.
    EXPECT_EQ(eval_of("4k3/8/4K3/4P3/8/8/8/8 w - - 0 1"), 505);
    EXPECT_EQ(eval_of("4k3/8/4K3/4P3/8/8/8/8 b - - 0 1"), -505);
    // e4, e5 against e7: not won with the pawn's side to move, exactly 0;
    // won with the lone king to move.
    EXPECT_EQ(eval_of("8/4k3/8/4K3/4P3/8/8/8 w - - 0 1"), 0);
    EXPECT_LT(eval_of("8/4k3/8/4K3/4P3/8/8/8 b - - 0 1"), -300 * 13 / 15 + 100);
    // The black pawn reads the table through the half turn.
    EXPECT_EQ(eval_of(mirror_fen("4k3/8/4K3/4P3/8/8/8/8 w - - 0 1")), 505);
    EXPECT_EQ(eval_of(mirror_fen("8/4k3/8/4K3/4P3/8/8/8 w - - 0 1")), 0);
}

TEST(Evaluate, WrongBishopAndRookPawn) {
    const struct {
        const char* name;
        const char* fen;
        int low, high;   // range of the evaluation, White to move
    } cases[] = {
        // Dark-squared bishop, a-pawn, the black king on b8.
        {"no black pawn", "1k6/8/8/8/8/P7/3B4/4K3 w - - 0 1", 0, 0},
        {"one pawn each", "1k6/8/8/8/1p6/P7/3B4/4K3 w - - 0 1", 0, 0},
        {"black pawn below the last white pawn", "1k6/8/8/8/8/P7/1p1B4/4K3 w - - 0 1", 0, 0},
        // Two white pawns and a black b-pawn above the last of them: 1 / 15.
        {"black pawn beside and above", "1k6/8/8/1p6/P7/P7/3B4/4K3 w - - 0 1", 1, 40},
        // A light-squared bishop controls a8: the rule does not apply.
        {"right bishop", "1k6/8/8/8/8/P7/8/3BK3 w - - 0 1", 300, 2000},
        // The king outside the corner.
        {"king out of the corner", "3k4/8/8/8/8/P7/3B4/4K3 w - - 0 1", 300, 2000},
        // a6 blocked by a7, the king on c8 just outside the corner: 1 / 15.
        {"blocked pawn on the sixth", "2k5/p7/P7/8/8/8/3B4/4K3 w - - 0 1", 0, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int v = eval_of(c.fen);
        EXPECT_GE(v, c.low);
        EXPECT_LE(v, c.high);
        EXPECT_EQ(eval_of(mirror_fen(c.fen)), v);
    }
}

TEST(Evaluate, Stalemate) {
    // Black to move with the bare king on a8, every flight square covered.
    EXPECT_EQ(eval_of("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1"), 0);
    EXPECT_EQ(eval_of(mirror_fen("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1")), 0);
    // White to move, or a black pawn that can still move: a plain win.
    EXPECT_GT(eval_of("k7/2Q5/1K6/8/8/8/8/8 w - - 0 1"), 500);
    EXPECT_LT(eval_of("k7/2Q5/1K6/8/8/8/7p/8 b - - 0 1"), -500);
    // Checkmate is no stalemate: the king itself is attacked.
    EXPECT_LT(eval_of("k6R/8/1K6/8/8/8/8/8 b - - 0 1"), -500);
}

TEST(Evaluate, MaterialOverflowFallback) {
    // Three knights lie beyond the material table. Worked by hand: pst
    // (-131, -51), knights a1 b1 c1 (62, 76), king attack 144 * 3 / 8 = 54
    // in the opening: e = (-15, 25); material 3 * (265, 355) = (780, 1090);
    // phase 3 of 24: (780 * 3 + 1090 * 21) / 24 = 1051. The bare-minor rules
    // of the material table would have scaled this to nothing.
    EXPECT_EQ(eval_of("4k3/8/8/8/8/8/8/NNN1K3 w - - 0 1"), 1051);
    EXPECT_EQ(eval_of("4k3/8/8/8/8/8/8/NNN1K3 b - - 0 1"), -1051);
    EXPECT_NE(current->material & MATERIAL_OVERFLOW, 0);
    // Three queens boxed in by their pawns: pst (-74, -73), the c1 queen's
    // d1 and king cover (7, 4), pawn entry (0, 9), king attack 134 (the d2
    // pawn far below the black king still storms it: 0 in place of 10):
    // e = (67, -60); material 3 * (800, 1150) + 4 * (80, 125); phase 12.
    EXPECT_EQ(eval_of("4k3/8/8/8/8/8/PPPP4/QQQ1K3 w - - 0 1"), (2787 * 12 + 3890 * 12) / 24);
}

TEST(Evaluate, SecondCallReturnsAtOnce) {
    init_engine_for_tests();
    setup_fen("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    evaluate_position();
    const PlyState before = *current;
    const PawnEntry entry = *pawn_entry;
    std::vector<int16_t> gains(&gain[0][0], &gain[0][0] + 16 * 4096);

    evaluate_position();
    EXPECT_EQ(0, std::memcmp(&before, current, sizeof before));
    EXPECT_EQ(0, std::memcmp(&entry, pawn_entry, sizeof entry));
    EXPECT_TRUE(std::equal(gains.begin(), gains.end(), &gain[0][0]));

    // Nothing is recomputed while the key matches, even if the inputs lie.
    current->pst += S(100, 100);
    evaluate_position();
    EXPECT_EQ(current->eval, before.eval);
    current->eval_key = 0;
    evaluate_position();
    EXPECT_NE(current->eval, before.eval);
}

TEST(Evaluate, NullMoveForcesRecomputation) {
    init_engine_for_tests();
    const std::string fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    const EvalResult other_side = evaluate_fen(fen.substr(0, fen.find(" w ")) + " b KQkq - 4 4");
    setup_fen(fen);
    evaluate_position();
    make_null_move();
    EXPECT_EQ(current->eval_key, 0u);
    evaluate_position();
    EXPECT_EQ(current->eval_key, current->key);
    EXPECT_EQ(current->eval, other_side.eval);
    EXPECT_TRUE(same_result(read_eval_result(), other_side));
    unmake_null_move();
}

// Plays m from fen, then evaluates the child with the parent's stored
// evaluation set so that the mover's gain is g.
struct GainProbe {
    Move m;
    int16_t child_eval;

    GainProbe(const std::string& fen, Move move) : m(move) {
        init_engine_for_tests();
        setup_fen(fen);
        evaluate_position();
        make_move_any(m);
        evaluate_position();
        child_eval = current->eval;
    }
    void observe(int g) {
        (current - 1)->eval = int16_t(-g - child_eval);
        current->eval_key = 0;
        evaluate_position();
    }
};

TEST(Evaluate, GainLearning) {
    GainProbe probe("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", make_move_value(G1, F3));
    int16_t& learned = gain[WHITE_KNIGHT][G1 << 6 | F3];
    learned = 0;
    probe.observe(30);
    EXPECT_EQ(learned, 30);
    probe.observe(10);
    EXPECT_EQ(learned, 29);
    probe.observe(10);
    EXPECT_EQ(learned, 28);
    probe.observe(40);
    EXPECT_EQ(learned, 40);
    // Castling is a quiet move too.
    GainProbe castle("4k3/8/8/8/8/8/8/4K2R w K - 0 1", make_move_value(E1, G1, FLAG_CASTLE));
    gain[WHITE_KING][E1 << 6 | G1] = -500;
    castle.observe(12);
    EXPECT_EQ(gain[WHITE_KING][E1 << 6 | G1], 12);
}

TEST(Evaluate, GainOfCapturesPromotionsAndNullMovesIsNotLearned) {
    const struct {
        const char* name;
        const char* fen;
        Move m;
    } cases[] = {
        {"capture", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", make_move_value(E4, D5)},
        {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", make_move_value(E5, D6, FLAG_EP)},
        {"promotion", "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", make_move_value(B7, B8, FLAG_PROMO_Q)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        init_engine_for_tests();
        setup_fen(c.fen);
        evaluate_position();
        const std::vector<int16_t> before(&gain[0][0], &gain[0][0] + 16 * 4096);
        make_move_any(c.m);
        evaluate_position();
        EXPECT_TRUE(std::equal(before.begin(), before.end(), &gain[0][0]));
        unmake_move_any(c.m);
    }

    setup_fen("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1");
    evaluate_position();
    const std::vector<int16_t> before(&gain[0][0], &gain[0][0] + 16 * 4096);
    make_null_move();
    evaluate_position();
    unmake_null_move();
    // A quiet move copied down to the root record, as the position command
    // does, is not learned there either.
    make_move_any(make_move_value(G1, F3));
    ply_stack[0] = *current;
    current = ply_stack;
    current->eval_key = 0;
    evaluate_position();
    EXPECT_TRUE(std::equal(before.begin(), before.end(), &gain[0][0]));
}

TEST(Evaluate, PositionsWithoutKingsDoNotFail) {
    // Test fixtures may lack kings; nothing may read a table at a missing
    // square. The values themselves mean nothing here.
    for (const char* fen : {"8/8/8/8/8/8/8/8 w - - 0 1", "8/3p4/8/8/8/8/3P4/8 w - - 0 1",
                            "3qr3/8/8/3b4/8/8/8/2BQR3 b - - 0 1", "4k3/8/8/8/8/8/4P3/8 w - - 0 1",
                            "8/1p6/8/8/8/8/P7/B7 w - - 0 1"}) {
        SCOPED_TRACE(fen);
        EXPECT_TRUE(mirror_matches(fen));
    }
}

}  // namespace
