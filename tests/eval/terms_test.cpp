#include "eval/terms.h"

#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "eval/mirror_check.h"
#include "support/engine_fixture.h"

namespace {

// Start values of fen's position with the pawn hash entry probed, as the
// bishops and the king-attack conversion need it.
EvalContext start_context(const std::string& fen) {
    init_engine_for_tests();
    setup_fen(fen);
    EvalContext ctx;
    start_eval(ctx);
    pawn_entry = pawn_hash_entry(current->pawn_key);
    evaluate_pawns<false>();
    ctx.pawns = pawn_entry;
    return ctx;
}

// Every piece term of fen's position evaluated, attack sets complete.
EvalContext full_context(const std::string& fen) {
    init_engine_for_tests();
    setup_fen(fen);
    EvalContext ctx;
    activity_terms<false>(ctx);
    return ctx;
}

constexpr Square flip(Square s) { return s ^ 56; }

::testing::AssertionResult same_score(PackedScore got, int op, int eg) {
    if (got == S(op, eg)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << score_op(got) << ", " << score_eg(got) << "), want (" << op
                                         << ", " << eg << ")";
}

struct SquareCase {
    const char* name;
    const char* fen;
    Square sq;
    int op, eg;
};

// Each case is checked for White and, on the mirrored position, for Black.
TEST(Terms, RookFile) {
    const SquareCase cases[] = {
        // e-file free of pawns, the knight on e5 defended by d6: no (20, 10);
        // d4 can chase it: (15, 5).
        {"defended knight, own pawn below beside it", "6k1/8/3p4/4n3/3P4/8/8/4RK2 w - - 0 1", E1, 3 + 15, 6 + 5},
        {"defended knight, nothing to chase it", "6k1/8/3p4/4n3/8/8/8/4RK2 w - - 0 1", E1, 3 + 10, 6},
        // The pawn beside the knight must stand below it.
        {"defended knight, own pawn beside but level", "6k1/8/3p4/3Pn3/8/8/8/4RK2 w - - 0 1", E1, 3 + 10, 6},
        // The nearest defended minor decides: f5 could chase the bishop on
        // e6 but nothing can chase the knight on e4.
        {"two defended minors, the nearer one counts", "6k1/5p2/4b3/3p1P2/4n3/8/8/4R1K1 w - - 0 1", E1, 3 + 10,
         6},
        {"undefended knight", "6k1/8/8/4n3/8/8/8/4RK2 w - - 0 1", E1, 3 + 20, 6 + 10},
        {"open file", "6k1/8/8/8/8/8/8/4RK2 w - - 0 1", E1, 3 + 20, 6 + 10},
        {"open file onto the king", "4k3/8/8/8/8/8/8/4RK2 w - - 0 1", E1, 3 + 20 + 15, 6 + 10},
        // Half-open: e6 with no black pawn beside it in front.
        {"half-open, lone enemy pawn", "6k1/8/4p3/8/8/8/8/4RK2 w - - 0 1", E1, 3 + 5, 6 + 5},
        {"half-open, enemy pawn backed from beside", "6k1/5p2/4p3/8/8/8/8/4RK2 w - - 0 1", E1, 3, 6},
        // The nearest enemy pawn counts: f5 backs e4, though nothing backs e6.
        {"half-open, nearest enemy pawn", "6k1/8/4p3/5p2/4p3/8/8/4RK2 w - - 0 1", E1, 3, 6},
        {"own pawn in front", "6k1/8/8/8/8/4P3/8/4RK2 w - - 0 1", E1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EvalContext ctx = start_context(c.fen);
        EXPECT_TRUE(same_score(rook_file_term<White>(ctx, c.sq), c.op, c.eg));
        ctx = start_context(mirror_fen(c.fen));
        EXPECT_TRUE(same_score(rook_file_term<Black>(ctx, flip(c.sq)), c.op, c.eg));
    }
}

TEST(Terms, SeventhRank) {
    // Queen d7 with the rook a7 in its attack set and the king on g8:
    // (5, 25) + (10, 15). The rook a7 sees the queen: (10, 30) + (10, 20).
    const char* fen = "6k1/R2Q4/8/8/8/8/8/4K3 w - - 0 1";
    for (Color us : {White, Black}) {
        SCOPED_TRACE(us == White ? "White" : "Black");
        setup_fen(us == White ? fen : mirror_fen(fen));
        const Square q = us == White ? D7 : flip(D7), r = us == White ? A7 : flip(A7);
        const PackedScore qs = us == White ? queen_rank_term<White>(q, current->attacks[q])
                                           : queen_rank_term<Black>(q, current->attacks[q]);
        const PackedScore rs = us == White ? rook_rank_term<White>(r, current->attacks[r])
                                           : rook_rank_term<Black>(r, current->attacks[r]);
        EXPECT_TRUE(same_score(qs, 15, 40));
        EXPECT_TRUE(same_score(rs, 20, 50));
    }
    init_engine_for_tests();
    // With the king off the back rank only a pawn on the seventh keeps it.
    setup_fen("8/R2Q1p2/8/6k1/8/8/8/4K3 w - - 0 1");
    EXPECT_TRUE(same_score(queen_rank_term<White>(D7, current->attacks[D7]), 5, 25));
    EXPECT_TRUE(same_score(rook_rank_term<White>(A7, current->attacks[A7]), 10, 30));
    setup_fen("8/R2Q4/8/6k1/8/8/8/4K3 w - - 0 1");
    EXPECT_TRUE(same_score(queen_rank_term<White>(D7, current->attacks[D7]), 0, 0));
    EXPECT_TRUE(same_score(rook_rank_term<White>(A7, current->attacks[A7]), 0, 0));
    // Eighth rank beside the king, sixth rank facing pawns.
    setup_fen("R5k1/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_TRUE(same_score(rook_rank_term<White>(A8, current->attacks[A8]), 5, 10));
    setup_fen("6k1/6p1/R7/8/8/8/8/4K3 w - - 0 1");
    EXPECT_TRUE(same_score(rook_rank_term<White>(A6, current->attacks[A6]), 5, 15));
}

struct XrayCase {
    const char* name;
    const char* fen;
    Square slider;
    int kind;
    int op, eg;
    Bitboard blockers;   // of the black king
};

TEST(Terms, XraysIntoTheKing) {
    const XrayCase cases[] = {
        {"bishop through a black rook", "4k3/3r4/8/1B6/8/8/8/4K3 w - - 0 1", B5, XRAY_BISHOP, 15, 25, bit(D7)},
        {"bishop through a black queen", "4k3/3q4/8/1B6/8/8/8/4K3 w - - 0 1", B5, XRAY_BISHOP, 10, 20, bit(D7)},
        {"bishop through its own knight", "4k3/3N4/8/1B6/8/8/8/4K3 w - - 0 1", B5, XRAY_BISHOP, 3, 5, bit(D7)},
        {"queen through its own pawn on a diagonal", "4k3/8/2P5/8/Q7/8/8/4K3 w - - 0 1", A4, XRAY_QUEEN, 1, 2,
         bit(C6)},
        {"queen through a black knight on the rank", "Q1n1k3/8/8/8/8/8/8/4K3 w - - 0 1", A8, XRAY_QUEEN, 2, 5,
         bit(C8)},
        {"rook through a black queen", "4k3/8/8/4q3/8/8/4R3/6K1 w - - 0 1", E2, XRAY_ROOK, 10, 20, bit(E5)},
        {"rook through a black rook scores nothing", "4k3/8/8/4r3/8/8/4R3/6K1 w - - 0 1", E2, XRAY_ROOK, 0, 0,
         bit(E5)},
        {"two pieces in between", "4k3/8/4p3/4q3/8/8/4R3/6K1 w - - 0 1", E2, XRAY_ROOK, 0, 0, 0},
        {"rook off the king's lines", "4k3/8/8/8/8/8/8/R5K1 w - - 0 1", A1, XRAY_ROOK, 0, 0, 0},
        // A bishop does not x-ray along a file even with one piece between.
        {"bishop with the king on its file", "4k3/8/8/4n3/8/8/8/4B1K1 w - - 0 1", E1, XRAY_BISHOP, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EvalContext ctx = start_context(c.fen);
        EXPECT_TRUE(same_score(xray_term<White>(ctx, c.slider, c.kind), c.op, c.eg));
        EXPECT_EQ(ctx.blockers[Black], c.blockers);
        EXPECT_EQ(ctx.blockers[White], 0u);
        ctx = start_context(mirror_fen(c.fen));
        EXPECT_TRUE(same_score(xray_term<Black>(ctx, flip(c.slider), c.kind), c.op, c.eg));
        EXPECT_EQ(ctx.blockers[White], Bitboard(__builtin_bswap64(c.blockers)));
    }
    // The whole evaluation records the rook as a blocker of the black king.
    setup_fen("4k3/3r4/8/1B6/8/8/8/4K3 w - - 0 1");
    evaluate_position();
    EXPECT_EQ(current->black_king_blockers, bit(D7));
    EXPECT_EQ(current->white_king_blockers, 0u);
}

struct PieceCase {
    const char* name;
    const char* fen;
    int op, eg;
};

// Worked out by hand; each comment lists the terms.
TEST(Terms, SinglePieces) {
    const PieceCase knights[] = {
        // d5 supported by e4: forward mobility b6 c7 e7 f6 4 * (6, 8), e7 in
        // the king zone; outpost (2, 3) + (2, 3), reaching the zone (5, 5),
        // fifth rank (2, 2), d-file (3, 3).
        {"knight outpost", "4k3/8/8/3N4/4P3/8/8/4K3 w - - 0 1", 38, 48},
        // a8: forward mobility none; b6 and c7 are behind it.
        {"knight on the eighth rank", "N3k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0},
        // c3 chased by b4 (5, 7): forward a4 (the rook counts) b5 d5 e4
        // 4 * (6, 8), own king zone d1 e2 (4, 2), the rook on a4 (7, 10).
        {"knight attacked by a pawn", "4k3/8/8/8/rp6/2N5/8/4K3 w - - 0 1", 24 + 4 + 7 - 5, 32 + 2 + 10 - 7},
        // a1: forward b3 (the bishop counts) c2 2 * (6, 8), the bishop (5, 5).
        {"knight attacking a bishop", "4k3/8/8/8/8/1b6/8/N3K3 w - - 0 1", 17, 21},
    };
    for (const auto& c : knights) {
        SCOPED_TRACE(c.name);
        EvalContext ctx = start_context(c.fen);
        EXPECT_TRUE(same_score(knight_terms<false, White>(ctx), c.op, c.eg));
        ctx = start_context(mirror_fen(c.fen));
        EXPECT_TRUE(same_score(knight_terms<false, Black>(ctx), c.op, c.eg));
    }

    const PieceCase bishops[] = {
        // b2: forward mobility a3 c3 d4 e5 f6 g7 h8 7 * (5, 5).
        {"bishop on the long diagonal", "4k3/8/8/8/8/8/1B6/4K3 w - - 0 1", 35, 35},
        // Own c5 on the dark squares (weight 3) and the loose black h6
        // (weight 1, in front): - (3 + 1 / 2) both halves, + (0, 2).
        {"bishop and the pawns of its colour", "4k3/8/7p/2P5/8/8/1B6/4K3 w - - 0 1", 32, 34},
    };
    for (const auto& c : bishops) {
        SCOPED_TRACE(c.name);
        EvalContext ctx = start_context(c.fen);
        EXPECT_TRUE(same_score(bishop_terms<false, White>(ctx), c.op, c.eg));
        ctx = start_context(mirror_fen(c.fen));
        EXPECT_TRUE(same_score(bishop_terms<false, Black>(ctx), c.op, c.eg));
    }

    // a1: mobility a2-a8 b1 c1 d1 e1 11 * (2, 3), own king zone d1 (3, 1),
    // open file (3, 6) + (20, 10).
    EvalContext ctx = start_context("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    EXPECT_TRUE(same_score(rook_terms<false, White>(ctx), 48, 50));
    // d5 supported by e4: mobility 13 * (2, 3), the loose knight d7 (4, 5)
    // in the king zone, open file (3, 6) + (20, 10), outpost (1, 2); the
    // knight is not on the rook's rank, so no (3, 4).
    ctx = start_context("4k3/3n4/8/3R4/4P3/8/8/6K1 w - - 0 1");
    EXPECT_TRUE(same_score(rook_terms<false, White>(ctx), 54, 62));
    ctx = start_context(mirror_fen("4k3/3n4/8/3R4/4P3/8/8/6K1 w - - 0 1"));
    EXPECT_TRUE(same_score(rook_terms<false, Black>(ctx), 54, 62));
    // The knight on the rook's rank: + (3, 4); mobility 14.
    ctx = start_context("4k3/8/8/n2R4/4P3/8/8/6K1 w - - 0 1");
    EXPECT_TRUE(same_score(rook_terms<false, White>(ctx), 28 + 4 + 3 + 20 + 1 + 3, 42 + 5 + 6 + 10 + 2 + 4));
    // d1: mobility 17 squares (e1 holds the own king) * (2, 2), own king
    // zone (5, 2); d8 and d7 reach the black king zone.
    ctx = start_context("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
    EXPECT_TRUE(same_score(queen_terms<false, White>(ctx), 39, 36));
    EXPECT_EQ(ctx.attack_count[White], 1);
    EXPECT_EQ(ctx.attack_weight[White], 40);
}

TEST(Terms, PawnContact) {
    EvalContext ctx = start_context("4k3/8/8/8/4p3/4P3/8/4K3 w - - 0 1");
    EXPECT_TRUE(same_score(pawn_contact_terms<false, White>(ctx), -3, -10));
    EXPECT_TRUE(same_score(pawn_contact_terms<false, Black>(ctx), -3, -10));
    ctx = start_context("4k3/8/8/8/4n3/4P3/8/4K3 w - - 0 1");
    EXPECT_TRUE(same_score(pawn_contact_terms<false, White>(ctx), -3, -10));
    // The king beside a pawn nothing defends.
    ctx = start_context("4k3/8/8/8/8/3p4/4K3/8 w - - 0 1");
    EXPECT_TRUE(same_score(pawn_contact_terms<false, White>(ctx), 0, 5));
    ctx = start_context("4k3/8/8/8/2p5/3p4/4K3/8 w - - 0 1");
    EXPECT_TRUE(same_score(pawn_contact_terms<false, White>(ctx), 0, 0));
}

TEST(Terms, KingAttackConversion) {
    // The queen alone: 40 * 1 / 8 + 144 for the bare black king on e8. Black
    // has no queen and no piece, so its danger term is scaled to nothing.
    EvalContext ctx = start_context("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
    queen_terms<false, White>(ctx);
    EXPECT_EQ((king_attack_value<false, White>(ctx)), 5 + 144);
    EXPECT_EQ((king_attack_value<false, Black>(ctx)), 0);
    // Sixteen knights around the black king on e5: the scale stops at index
    // 15 (50): 240 * 50 / 8 + 144, then without a queen * 16 / 8.
    ctx = full_context("4N3/2N1N3/1N5N/1NN1k1N1/1N5N/2N1N1N1/2N1N1N1/7K w - - 0 1");
    EXPECT_EQ(ctx.attack_count[White], 16);
    EXPECT_EQ((king_attack_value<false, White>(ctx)), (240 * 50 / 8 + 144) * 16 / 8);
    EXPECT_EQ((king_attack_value<true, White>(ctx)), (240 * 50 / 8 + 144) * 16 / 8);
}

TEST(Terms, PassedPawns) {
    const PieceCase cases[] = {
        // e7 with only rooks and the own rook in front: - (100, 100), no free
        // step, no own-free path; nothing black on e8 (25, 50), safe (20, 40).
        {"own rook in front on the seventh", "4R3/4P3/8/8/8/8/k7/4K3 w - - 0 1", -55, -10},
        // The rook beside it: free step (5, 10), free of own pieces (5, 10).
        {"own rook beside", "3R4/4P3/8/8/8/8/k7/4K3 w - - 0 1", 55, 110},
        // A knight as well: the rook in front costs nothing.
        {"own rook in front, knight on the board", "4R3/4P3/8/8/8/8/k7/N3K3 w - - 0 1", 45, 90},
        // e5: the black king in front with a black rook on the file
        // - (0, 2 ^ 3); free step (2, 3); e6 and e8 attacked only by Black.
        {"enemy king in front, enemy rook on the file", "8/4k3/8/4P3/8/8/4r3/R5K1 w - - 0 1", 2, -5},
        // Only a queen, in front on the seventh: - (10, 10), and the race
        // against a side without pieces (40, 40).
        {"own queen in front, queen race", "4Q3/4P3/8/8/8/8/k7/4K3 w - - 0 1", 75, 120},
        {"third-rank passer gets nothing", "4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EvalContext ctx = full_context(c.fen);
        EXPECT_TRUE(same_score(passer_terms<White>(ctx), c.op, c.eg));
        ctx = full_context(mirror_fen(c.fen));
        EXPECT_TRUE(same_score(passer_terms<Black>(ctx), c.op, c.eg));
    }
}

TEST(Terms, Threats) {
    // The rook b7 attacked by the knight d6 and the knight c4 by the pawn b5.
    EvalContext ctx = full_context("4k3/1R6/3n4/1p6/2N5/8/8/4K3 w - - 0 1");
    EXPECT_EQ(ctx.threatened, bit(B7) | bit(C4));
    EXPECT_TRUE(same_score(threat_term<White>(ctx), -15, -25));
    EXPECT_TRUE(same_score(threat_term<Black>(ctx), 0, 0));
    // Without the pawn one piece is threatened: nothing.
    ctx = full_context("4k3/1R6/3n4/8/2N5/8/8/4K3 w - - 0 1");
    EXPECT_EQ(ctx.threatened, bit(B7));
    EXPECT_TRUE(same_score(threat_term<White>(ctx), 0, 0));
    // The queen d4 attacked by the rook g4, the rook a5 by the bishop c3 and
    // the king e8 by the pawn d7 are threatened; the rooks facing each other
    // on the h-file are not.
    ctx = full_context("4k2r/3P4/8/r7/3Q2r1/2B5/8/1K5R b - - 0 1");
    EXPECT_EQ(ctx.threatened, bit(D4) | bit(A5) | bit(E8));
    EXPECT_TRUE(same_score(threat_term<Black>(ctx), -15, -25));
    EXPECT_TRUE(same_score(threat_term<White>(ctx), 0, 0));
}

TEST(Terms, KingFile) {
    const PieceCase cases[] = {
        {"rook on the king's open file", "4k3/8/8/8/8/8/8/4RK2 w - - 0 1", 5, 20},
        {"queen on the king's open file", "4k3/8/8/8/8/8/8/4QK2 w - - 0 1", 5, 20},
        {"a pawn on the file", "4k3/4p3/8/8/8/8/8/4RK2 w - - 0 1", 0, 5},
        {"rook on another file", "4k3/8/8/8/8/8/8/3R1K2 w - - 0 1", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EvalContext ctx = start_context(c.fen);
        EXPECT_TRUE(same_score(king_file_term<White>(ctx), c.op, c.eg));
        ctx = start_context(mirror_fen(c.fen));
        EXPECT_TRUE(same_score(king_file_term<Black>(ctx), c.op, c.eg));
    }
}

}  // namespace
