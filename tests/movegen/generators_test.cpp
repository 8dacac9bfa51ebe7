// Ordering keys, order and edge cases of the five generators on small FEN
// fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "board/board.h"
#include "eval/evaluate.h"
#include "movegen/generators.h"
#include "movegen/history.h"
#include "support/engine_fixture.h"

namespace {

enum Generator { CAPTURES, QUIETS, EVASIONS, CHECKS, GAIN_QUIETS };

// A move from its notation; promotion letters q, r, b, n (bishop code by the
// to-square's colour), other flags given explicitly.
Move mv(const char* t, uint32_t flag = 0) {
    const Square from = (t[0] - 'a') + 8 * (t[1] - '1');
    const Square to = (t[2] - 'a') + 8 * (t[3] - '1');
    switch (t[4]) {
    case 'q': flag = FLAG_PROMO_Q; break;
    case 'r': flag = FLAG_PROMO_R; break;
    case 'b': flag = is_dark(to) ? FLAG_PROMO_BD : FLAG_PROMO_BL; break;
    case 'n': flag = FLAG_PROMO_N; break;
    default: break;
    }
    return make_move_value(from, to, flag);
}

using Entry = std::pair<Move, uint32_t>;   // move, key (bits 16-31)

class Generators : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_engine_for_tests(); }
    void SetUp() override {
        reset_history();
        std::memset(gain, 0, sizeof gain);
    }
    void TearDown() override { reset_history(); }

    static void setup(const char* fen) {
        setup_fen(fen);
        evaluate_position();
    }

    // Runs a generator for the side to move with the given targets and
    // returns its entries as (move, key) in list order.
    static std::vector<Entry> run(Generator g, Bitboard targets, PickEntry* list = nullptr) {
        current->capture_targets = targets;
        PickEntry* begin = list ? list : current->moves;
        const bool w = side_to_move() == White;
        PickEntry* end = nullptr;
        switch (g) {
        case CAPTURES: end = w ? collect_captures<White>(begin) : collect_captures<Black>(begin); break;
        case QUIETS: end = w ? collect_quiets<White>(begin) : collect_quiets<Black>(begin); break;
        case EVASIONS: end = w ? collect_evasions<White>(begin) : collect_evasions<Black>(begin); break;
        case CHECKS: end = w ? collect_checks<White>(begin) : collect_checks<Black>(begin); break;
        case GAIN_QUIETS: end = w ? collect_gain_quiets<White>(begin) : collect_gain_quiets<Black>(begin); break;
        }
        EXPECT_EQ(entry_word(*end), 0u) << "the list must end with 0";
        std::vector<Entry> out;
        for (PickEntry* p = begin; p < end; ++p) out.push_back({p->move, p->key});
        return out;
    }

    static Bitboard enemy() { return pos.bb[opponent(side_to_move())]; }

    static std::vector<Move> moves_of(const std::vector<Entry>& list) {
        std::vector<Move> m;
        for (auto& e : list) m.push_back(e.first);
        return m;
    }

    static bool contains(const std::vector<Entry>& list, Move m) {
        return std::any_of(list.begin(), list.end(), [&](const Entry& e) { return e.first == m; });
    }
};

TEST_F(Generators, QuietPromotionWithCheckingKnight) {
    setup("8/4P3/3k4/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(run(CAPTURES, enemy()), (std::vector<Entry>{{mv("e7e8q"), 0x2100}, {mv("e7e8n"), 0}}));
    setup("8/4P3/8/8/8/8/8/K6k w - - 0 1");
    EXPECT_EQ(run(CAPTURES, enemy()), (std::vector<Entry>{{mv("e7e8q"), 0x2100}}));
}

// Quiet promotions, then capture-promotions toward the h-file, then toward
// the a-file; the queen's key byte is 0x21 OR victim class * 8, so taking a
// queen keys like a quiet promotion.
TEST_F(Generators, CapturePromotionKeysAndOrder) {
    const std::vector<Entry> white = {
        {mv("a7a8q"), 0x2100}, {mv("c7c8q"), 0x2100}, {mv("a7b8q"), 0x3900}, {mv("a7b8n"), 0x1e00},
        {mv("c7d8q"), 0x2100}, {mv("c7d8n"), 0x2600}, {mv("c7b8q"), 0x3900}, {mv("c7b8n"), 0x1e00},
    };
    setup("1r1q4/P1P5/2k5/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(run(CAPTURES, enemy()), white);

    const std::vector<Entry> black = {
        {mv("a2a1q"), 0x2100}, {mv("c2c1q"), 0x2100}, {mv("a2b1q"), 0x3900}, {mv("a2b1n"), 0x1e00},
        {mv("c2d1q"), 0x2100}, {mv("c2d1n"), 0x2600}, {mv("c2b1q"), 0x3900}, {mv("c2b1n"), 0x1e00},
    };
    setup("7k/8/8/8/8/2K5/p1p5/1R1Q4 b - - 0 1");
    EXPECT_EQ(run(CAPTURES, enemy()), black);
}

// En passant and promotions come before the early stop, so they are written
// even when no target is attacked (here: no targets at all).
TEST_F(Generators, EnPassantAndPromotionsWithoutTargets) {
    setup("4k3/1P6/8/3pP3/8/8/8/4K3 w - d6 0 1");
    EXPECT_EQ(run(CAPTURES, 0), (std::vector<Entry>{{mv("e5d6", FLAG_EP), 0x0e00}, {mv("b7b8q"), 0x2100}}));
}

TEST_F(Generators, PawnCapturesDoNotWrapAndGoTowardHFirst) {
    // White pawns on h5 and a4 would wrap onto a7 and h4.
    setup("4k3/r7/8/7P/P6r/8/3n4/4K3 w - - 0 1");
    EXPECT_EQ(moves_of(run(CAPTURES, enemy())), (std::vector<Move>{mv("e1d2")}));
    // Black pawns on a5 and h4 would wrap onto h3 and a4.
    setup("4k3/3N4/8/p7/P6p/7R/8/3K4 b - - 0 1");
    EXPECT_EQ(moves_of(run(CAPTURES, enemy())), (std::vector<Move>{mv("e8d7")}));
    setup("4k3/8/8/2n1n3/3P4/8/8/4K3 w - - 0 1");
    EXPECT_EQ(run(CAPTURES, enemy()), (std::vector<Entry>{{mv("d4e5"), 0x1600}, {mv("d4c5"), 0x1600}}));
}

TEST_F(Generators, CaptureKeysAndPieceOrder) {
    // The king first, and only onto an unattacked square; then the sliders,
    // destinations in square order.
    setup("4k3/8/8/r7/8/2B5/3n4/4K3 w - - 0 1");
    EXPECT_EQ(run(CAPTURES, enemy()),
              (std::vector<Entry>{{mv("e1d2"), 0x1700}, {mv("c3d2"), 0x1400}, {mv("c3a5"), 0x1c00}}));
    setup("3rk3/8/8/r7/8/2B5/3n4/4K3 w - - 0 1");
    EXPECT_EQ(run(CAPTURES, enemy()), (std::vector<Entry>{{mv("c3d2"), 0x1400}, {mv("c3a5"), 0x1c00}}));
}

TEST_F(Generators, NoGeneratorProducesRookOrBishopPromotions) {
    setup("1r1q4/P1P5/2k5/8/8/8/8/K7 w - - 0 1");
    for (Generator g : {CAPTURES, QUIETS, CHECKS, GAIN_QUIETS})
        for (auto& e : run(g, enemy()))
            EXPECT_TRUE(!is_promotion(e.first) || move_flag(e.first) == FLAG_PROMO_Q ||
                        move_flag(e.first) == FLAG_PROMO_N);
}

TEST_F(Generators, CastlingNeedsAnUnattackedKingPath) {
    // f1 attacked: no king side castling. b1 attacked does not matter.
    setup("4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1");
    std::vector<Entry> q = run(QUIETS, 0);
    EXPECT_FALSE(contains(q, mv("e1g1", FLAG_CASTLE)));
    EXPECT_TRUE(contains(q, mv("e1c1", FLAG_CASTLE)));
    setup("4k3/8/8/8/8/8/1r6/R3K2R w KQ - 0 1");
    q = run(QUIETS, 0);
    EXPECT_EQ(q[0].first, Move(0x1106));
    EXPECT_EQ(q[1].first, Move(0x1102));
    setup("r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1");
    q = run(QUIETS, 0);
    EXPECT_EQ(q[0].first, Move(0x1f3e));
    EXPECT_EQ(q[1].first, Move(0x1f3a));
}

TEST_F(Generators, QuietKeysAreHistoryRatios) {
    history[WHITE_KNIGHT][F3] = 0x0303;
    history[WHITE_KNIGHT][C3] = 0x0104;
    history[WHITE_KING][G1] = 0x0208;
    setup("4k3/8/8/8/8/8/8/1N2K1NR w K - 0 1");
    const std::vector<Entry> q = run(QUIETS, 0);
    auto key = [&](Move m) {
        for (auto& e : q)
            if (e.first == m) return int(e.second);
        return -1;
    };
    EXPECT_EQ(key(mv("g1f3")), 256);
    EXPECT_EQ(key(mv("b1c3")), 64);
    EXPECT_EQ(key(mv("b1a3")), 0);
    EXPECT_EQ(key(mv("e1g1", FLAG_CASTLE)), -1);   // g1 is occupied
    setup("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    EXPECT_EQ(run(QUIETS, 0)[0], (Entry{mv("e1g1", FLAG_CASTLE), 64}));
}

TEST_F(Generators, PawnPushesDoubleStepFirst) {
    setup("4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1");
    const std::vector<Move> q = moves_of(run(QUIETS, 0));
    const std::vector<Move> pawn(q.begin(), q.begin() + 4);
    EXPECT_EQ(pawn, (std::vector<Move>{mv("d2d4"), mv("d2d3"), mv("e2e4"), mv("e2e3")}));
}

TEST_F(Generators, GainQuietsFilterAndKey) {
    setup("4k3/8/8/8/8/8/8/4K1NR w K - 0 1");
    gain[WHITE_KNIGHT][G1 << 6 | F3] = 30;
    gain[WHITE_KING][E1 << 6 | F1] = -5;
    current->gain_threshold = 10;
    EXPECT_EQ(run(GAIN_QUIETS, 0), (std::vector<Entry>{{mv("g1f3"), 0x401e}}));
    current->gain_threshold = -5;
    const std::vector<Entry> all = run(GAIN_QUIETS, 0);
    EXPECT_EQ(moves_of(all), moves_of(run(QUIETS, 0)));
    EXPECT_TRUE(std::find(all.begin(), all.end(), Entry{mv("e1f1"), 0x3ffb}) != all.end());
    current->gain_threshold = 31;
    EXPECT_TRUE(run(GAIN_QUIETS, 0).empty());
}

TEST_F(Generators, DoubleCheckOnlyKingMovesOffTheLine) {
    setup("4r2k/8/8/8/3n4/8/4K3/8 w - - 0 1");
    std::vector<Move> m = moves_of(run(EVASIONS, ALL_SQUARES));
    std::sort(m.begin(), m.end());
    std::vector<Move> want = {mv("e2d1"), mv("e2f1"), mv("e2d2"), mv("e2f2"), mv("e2d3")};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(m, want);
    for (auto& e : run(EVASIONS, ALL_SQUARES)) EXPECT_EQ(e.second, 0x0700u);
}

TEST_F(Generators, EvasionsRespectTargets) {
    setup("4r2k/8/8/1B6/8/8/3B4/4K3 w - - 0 1");
    std::vector<Move> all = moves_of(run(EVASIONS, ALL_SQUARES));
    std::sort(all.begin(), all.end());
    std::vector<Move> want = {mv("b5e8"), mv("e1d1"), mv("e1f1"), mv("e1f2"), mv("d2e3"), mv("b5e2")};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(all, want);
    // Captures only: no quiet blocks, no quiet king moves.
    EXPECT_EQ(moves_of(run(EVASIONS, enemy())), (std::vector<Move>{mv("b5e8")}));
}

TEST_F(Generators, EvasionEnPassantOnlyAgainstTheDoubleSteppedChecker) {
    setup("8/8/8/3pP3/4K3/8/8/7k w - d6 0 1");
    EXPECT_TRUE(contains(run(EVASIONS, ALL_SQUARES), mv("e5d6", FLAG_EP)));
    EXPECT_FALSE(contains(run(EVASIONS, enemy() & ~bit(D5)), mv("e5d6", FLAG_EP)));
    // The double step uncovered a bishop check: en passant does not help.
    setup("2b4k/8/8/3pP3/8/7K/8/8 w - d6 0 1");
    EXPECT_FALSE(contains(run(EVASIONS, ALL_SQUARES), mv("e5d6", FLAG_EP)));
}

TEST_F(Generators, EvasionPromotionsIgnoreTargets) {
    // Taking the checker on the last rank is a queen promotion whatever the targets.
    setup("3r3k/2P5/8/8/8/8/8/3K4 w - - 0 1");
    EXPECT_EQ(run(EVASIONS, 0), (std::vector<Entry>{{mv("c7d8q"), 0x3900}}));
    // So is a block on the last rank.
    setup("r6K/2P5/8/8/8/8/8/k7 w - - 0 1");
    EXPECT_EQ(run(EVASIONS, 0), (std::vector<Entry>{{mv("c7c8q"), 0x2100}}));
}

TEST_F(Generators, EvasionPushBlocksOnlyWithAllTargets) {
    setup("4k3/8/8/8/r6K/8/4P3/8 w - - 0 1");
    EXPECT_TRUE(contains(run(EVASIONS, ALL_SQUARES), mv("e2e4")));
    EXPECT_FALSE(contains(run(EVASIONS, ALL_SQUARES), mv("e2e3")));
    EXPECT_FALSE(contains(run(EVASIONS, enemy()), mv("e2e4")));
    setup("4k3/8/8/8/8/r6K/4P3/8 w - - 0 1");
    EXPECT_TRUE(contains(run(EVASIONS, ALL_SQUARES), mv("e2e3")));
    EXPECT_FALSE(contains(run(EVASIONS, enemy()), mv("e2e3")));
}

// A knight shielding the king's diagonal discovers check with every move; the
// pawn on the seventh rank shielding the rank is left out; captures outside
// the targets carry the victim's row-0 key on top of 0x4000.
TEST_F(Generators, DiscoveredChecks) {
    setup("8/R2P3k/8/8/4N3/8/8/KB6 w - - 0 1");
    std::vector<Entry> c = run(CHECKS, enemy());
    ASSERT_EQ(c.size(), 8u);
    for (auto& e : c) {
        EXPECT_EQ(move_from(e.first), E4);
        EXPECT_EQ(e.second, 0x4000u);
    }
    EXPECT_TRUE(std::is_sorted(c.begin(), c.end(), [](const Entry& a, const Entry& b) { return move_to(a.first) < move_to(b.first); }));
    setup("8/R2P3k/5n2/8/4N3/8/8/KB6 w - - 0 1");
    EXPECT_FALSE(contains(run(CHECKS, enemy()), mv("e4f6")));
    c = run(CHECKS, 0);
    EXPECT_TRUE(std::find(c.begin(), c.end(), Entry{mv("e4f6"), 0x5000}) != c.end());
}

TEST_F(Generators, DirectChecks) {
    // Knight checks, then diagonal and orthogonal ones; the queen on a dark
    // square gives the diagonal check on c6, and the knight on e4 closes the
    // file below the king. Pawns: the capture before the push.
    setup("4k3/8/8/8/4N3/2Q5/8/K7 w - - 0 1");
    EXPECT_EQ(run(CHECKS, enemy()),
              (std::vector<Entry>{{mv("e4d6"), 0x0500}, {mv("e4f6"), 0x0500}, {mv("c3c6"), 0x0200},
                                  {mv("c3e5"), 0x0200}, {mv("c3c8"), 0x0200},
                                  {mv("c3h8"), 0x0200}}));
    setup("8/8/4k3/5n2/3PP3/8/8/K7 w - - 0 1");
    EXPECT_EQ(run(CHECKS, 0), (std::vector<Entry>{{mv("d4d5"), 0}, {mv("e4f5"), 0x1600}}));
    EXPECT_EQ(run(CHECKS, enemy()), (std::vector<Entry>{{mv("d4d5"), 0}}));
    // A light-squared bishop checks the light-squared king.
    setup("4k3/8/8/8/2B5/8/8/K7 w - - 0 1");
    EXPECT_EQ(moves_of(run(CHECKS, enemy())), (std::vector<Move>{mv("c4b5"), mv("c4f7")}));
}

// A board no game reaches, with far more quiet moves than a list holds: the
// generator stops at MOVE_LIST_LIMIT entries from the start of the record's
// list, wherever it started.
TEST_F(Generators, ListsNeverOverflow) {
    // Over 240 quiet queen moves; the attack sets are cleared by hand rather
    // than by evaluating a board with 25 queens.
    setup_fen("QQQQ2QQ/Q3QQ1Q/Q6Q/Q7/Q6Q/Q6Q/QQQQQQQQ/k6K w - - 0 1");
    current->white_attacks = current->black_attacks = 0;
    std::vector<Entry> q = run(QUIETS, 0);
    EXPECT_EQ(q.size(), size_t(MOVE_LIST_LIMIT));
    EXPECT_EQ(entry_word(current->moves[MOVE_LIST_LIMIT]), 0u);
    q = run(QUIETS, 0, current->moves + 100);
    EXPECT_EQ(q.size(), size_t(MOVE_LIST_LIMIT - 100));
    EXPECT_EQ(entry_word(current->moves[MOVE_LIST_LIMIT]), 0u);
}

}  // namespace
