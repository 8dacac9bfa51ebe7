// The staged picker: selection order, stage sequences, killers, and the
// history counters it orders quiet moves by.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "board/board.h"
#include "eval/evaluate.h"
#include "movegen/generators.h"
#include "movegen/history.h"
#include "movegen/picker.h"
#include "support/engine_fixture.h"

namespace {

Move mv(const char* t, uint32_t flag = 0) {
    return make_move_value((t[0] - 'a') + 8 * (t[1] - '1'), (t[2] - 'a') + 8 * (t[3] - '1'), flag);
}

// Good captures c4xd5; losing Ng1xh3 (pawn-defended) and Ra1xa6
// (pawn-defended); quiet moves including castling.
constexpr const char* MIXED = "4k3/1p6/p7/3p4/2P3p1/7p/8/R3K1N1 w Q - 0 1";

class Picker : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_engine_for_tests(); }
    void SetUp() override { reset_history(); }
    void TearDown() override { reset_history(); }

    static void setup(const char* fen, Move k0 = 0, Move k1 = 0, uint8_t stage = STAGE_CAPTURES) {
        setup_fen(fen);
        evaluate_position();
        current->killers[0] = uint16_t(k0);
        current->killers[1] = uint16_t(k1);
        current->pick_stage = stage;
        current->pick_flags = 0;
    }

    static Move next() { return side_to_move() == White ? next_move<White>() : next_move<Black>(); }

    // Every move the picker hands out, with the stage after each call.
    static std::vector<std::pair<Move, int>> drain() {
        std::vector<std::pair<Move, int>> out;
        while (const Move m = next()) out.push_back({m, current->pick_stage});
        return out;
    }

    static std::vector<Move> quiets_of_position() {
        std::vector<Move> q;
        PickEntry* end = collect_quiets<White>(current->moves);
        for (PickEntry* p = current->moves; p < end; ++p) q.push_back(p->move);
        return q;
    }
};

TEST_F(Picker, PickBestSwapsTheCursorEntryAway) {
    init_engine_for_tests();
    const uint32_t A = 0x0041, B = 0x0042, X = 0x0043;
    current->moves[0] = word_entry(5u << 16 | A);
    current->moves[1] = word_entry(5u << 16 | B);
    current->moves[2] = word_entry(9u << 16 | X);
    current->moves[3] = word_entry(0);
    current->pick_cursor = 0;
    EXPECT_EQ(pick_best(), X);
    EXPECT_EQ(pick_best(), B);
    EXPECT_EQ(pick_best(), A);
    EXPECT_EQ(pick_best(), 0u);
    EXPECT_EQ(current->pick_cursor, 3);
    EXPECT_EQ(pick_best(), 0u);
    EXPECT_EQ(current->pick_cursor, 3);
}

// Whole entries are compared, so with equal keys the move bits decide.
TEST_F(Picker, PickBestComparesWholeEntries) {
    init_engine_for_tests();
    current->moves[0] = word_entry(5u << 16 | 0x0043);
    current->moves[1] = word_entry(5u << 16 | 0x0042);
    current->moves[2] = word_entry(9u << 16 | 0x0041);
    current->moves[3] = word_entry(0);
    current->pick_cursor = 0;
    EXPECT_EQ(pick_best(), 0x0041u);
    EXPECT_EQ(pick_best(), 0x0043u);
    EXPECT_EQ(pick_best(), 0x0042u);
}

TEST_F(Picker, PickBestComparesSigned) {
    init_engine_for_tests();
    current->moves[0] = word_entry(0x80000000u | 0x0041);   // a negative gain key
    current->moves[1] = word_entry(0x00010000u | 0x0042);
    current->moves[2] = word_entry(0);
    current->pick_cursor = 0;
    EXPECT_EQ(pick_best(), 0x0042u);
    EXPECT_EQ(pick_best(), 0x0041u);
}

// Good captures, the two killers, the other quiet moves by history, then the
// losing captures best key first; nothing twice.
TEST_F(Picker, StageOrder) {
    setup(MIXED);
    const std::vector<Move> quiets = quiets_of_position();
    const Move k0 = mv("g1f3"), k1 = mv("a1a4");
    history[WHITE_ROOK][D1] = 0x0303;   // 256
    history[WHITE_KING][D2] = 0x0104;   // 64
    setup(MIXED, k0, k1);

    const auto got = drain();
    ASSERT_EQ(got.size(), quiets.size() + 3);
    EXPECT_EQ(got[0], (std::pair<Move, int>{mv("c4d5"), 1}));
    EXPECT_EQ(got[1], (std::pair<Move, int>{k0, 3}));
    EXPECT_EQ(got[2], (std::pair<Move, int>{k1, 4}));
    EXPECT_EQ(got[3].first, mv("a1d1"));
    EXPECT_EQ(got[4].first, mv("e1d2"));
    std::set<Move> stage5;
    for (size_t i = 3; i + 2 < got.size(); ++i) {
        EXPECT_EQ(got[i].second, 5);
        stage5.insert(got[i].first);
    }
    std::set<Move> expected(quiets.begin(), quiets.end());
    expected.erase(k0);
    expected.erase(k1);
    EXPECT_EQ(stage5, expected);
    EXPECT_EQ(got[got.size() - 2], (std::pair<Move, int>{mv("g1h3"), 7}));
    EXPECT_EQ(got.back(), (std::pair<Move, int>{mv("a1a6"), 7}));
    EXPECT_EQ(next(), 0u);
    EXPECT_EQ(next(), 0u);
}

// A killer that captures, or that cannot be played here, is not handed out
// as a killer; the capture still comes once, among the captures.
TEST_F(Picker, UnplayableKillersAreSkipped) {
    setup(MIXED);
    const size_t quiet_count = quiets_of_position().size();
    setup(MIXED, mv("c4d5"), mv("b7b5"));
    const auto got = drain();
    ASSERT_EQ(got.size(), quiet_count + 3);
    EXPECT_EQ(got[0].first, mv("c4d5"));
    EXPECT_EQ(got[1].second, 5);
    std::set<Move> unique;
    for (auto& g : got) unique.insert(g.first);
    EXPECT_EQ(unique.size(), got.size());
}

TEST_F(Picker, QuietsInGeneratedOrderOnRequest) {
    setup(MIXED);
    const std::vector<Move> quiets = quiets_of_position();
    setup(MIXED);
    current->pick_flags = 1;
    const auto got = drain();
    std::vector<Move> stage5;
    for (auto& g : got)
        if (g.second == 5) stage5.push_back(g.first);
    EXPECT_EQ(stage5, quiets);
}

TEST_F(Picker, NoMovesAtAll) {
    setup("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(next(), 0u);
    EXPECT_EQ(next(), 0u);
    EXPECT_EQ(current->pick_stage, 7);
}

TEST_F(Picker, EvasionsWithKillersFirstAmongQuiets) {
    setup("4k3/8/8/8/1b6/3N4/8/R3K3 w - - 0 1", mv("e1f2"), mv("e1d1"), STAGE_EVASIONS);
    const auto got = drain();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].first, mv("d3b4"));
    EXPECT_EQ(got[1].first, mv("e1f2"));
    EXPECT_EQ(got[2].first, mv("e1d1"));
    for (auto& g : got) EXPECT_EQ(g.second, 9);
}

// Captures of the targets only, then the checks, among them a checking
// capture of a piece outside the targets; stage 13 marks the checks.
TEST_F(Picker, FutileStagesCapturesThenChecks) {
    setup("4k3/8/3p1n2/8/4N3/8/8/4K3 w - - 0 1", 0, 0, STAGE_FUTILE);
    current->capture_targets = pos.bb[Black] & ~pos.bb[BLACK_PAWN];
    const auto got = drain();
    EXPECT_EQ(got, (std::vector<std::pair<Move, int>>{{mv("e4f6"), 11}, {mv("e4d6"), 13}}));
}

TEST_F(Picker, ScoreQuietsKeepsCaptureKeys) {
    setup("4k3/8/8/3p4/4P3/8/8/4K1N1 w - - 0 1", mv("g1f3"), mv("e1d2"));
    history[WHITE_KNIGHT][H3] = 0x0104;
    current->moves[0] = word_entry(0x0e000000u | mv("e4d5"));
    current->moves[1] = word_entry(mv("g1f3"));
    current->moves[2] = word_entry(mv("e1d2"));
    current->moves[3] = word_entry(mv("g1h3"));
    current->moves[4] = word_entry(0);
    score_quiets(current->moves);
    EXPECT_EQ(entry_word(current->moves[0]), 0x0e000000u | mv("e4d5"));
    EXPECT_EQ(entry_word(current->moves[1]), 0xff0000u | mv("g1f3"));
    EXPECT_EQ(entry_word(current->moves[2]), 0xfe0000u | mv("e1d2"));
    EXPECT_EQ(entry_word(current->moves[3]), 64u << 16 | mv("g1h3"));
}

TEST(History, RatioAndHalving) {
    EXPECT_EQ(history_ratio(0x0303), 256);
    EXPECT_EQ(history_ratio(0x0104), 64);
    EXPECT_EQ(history_ratio(0x0001), 0);
    uint16_t h = 0x10ff;   // 16 cutoffs in 255 tries
    uint16_t try_only = h, cutoff = h;
    history_count(try_only, false);
    history_count(cutoff, true);
    EXPECT_EQ(try_only, 0x0880);   // halved to 8 in 127, then one more try
    EXPECT_EQ(cutoff, 0x0980);     // or one more try with a cutoff
}

// The bad-history range ends before the cutoff move's own entry, killers
// skipped in the quiet stage included.
TEST_F(Picker, QuietTriesBeforeTheCutoffMove) {
    setup(MIXED, mv("g1f3"));
    while (current->pick_stage != 5 || current->pick_cursor - current->quiet_start < 4) ASSERT_NE(next(), 0u);
    const int from = current->quiet_start, cutoff = current->pick_cursor - 1;
    std::vector<uint16_t> before;
    for (int i = from; i <= cutoff; ++i) {
        const Move m = current->moves[i].move;
        before.push_back(history[pos.board[move_from(m)]][move_to(m)]);
    }
    count_quiet_tries();
    for (int i = from; i <= cutoff; ++i) {
        const Move m = current->moves[i].move;
        const uint16_t h = history[pos.board[move_from(m)]][move_to(m)];
        EXPECT_EQ(h, i < cutoff ? before[i - from] + 1 : before[i - from]) << "entry " << i;
    }
}

}  // namespace
