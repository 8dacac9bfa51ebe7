// The generators against an independent reference over a few hundred varied
// positions: random playouts with a fixed seed plus hand-picked fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/make_move.h"
#include "board/move_tests.h"
#include "board/tables.h"
#include "eval/evaluate.h"
#include "movegen/generators.h"
#include "reference_moves.h"
#include "support/engine_fixture.h"

namespace {

// Starting points of the playouts and positions that are checked as they are.
const char* const PLAYOUT_FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "4k3/1P4P1/8/3pP3/8/8/1p4p1/4K3 w - d6 0 1",
};

const char* const FIXTURES[] = {
    "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1",              // en passant that checks
    "3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1",
    "8/8/8/K2pP2r/8/8/8/7k w - d6 0 1",                 // en passant pinned along the rank
    "4k3/8/8/3pP3/8/8/8/4RK2 w - d6 0 1",               // en passant by a discoverer
    "8/5k2/8/3pP3/8/1B6/8/4K3 w - d6 0 1",              // taking the blocker en passant checks
    "2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1",                // promote out of check
    "8/P1k5/K7/8/8/8/8/8 w - - 0 1",
    "8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1",                // double check
    "r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1",         // castling prevented
    "r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1",
    "4k3/8/8/8/8/8/8/4K2R w K - 0 1",                   // castling gives a rook check
    "3qk3/8/8/8/8/8/8/R3K2R w KQ - 0 1",
    "4k3/4r3/8/8/8/8/3P4/4K3 w - - 0 1",                // rook check along the file
    "4k3/8/8/8/8/8/6b1/R3K3 w Q - 0 1",                 // bishop check on the diagonal
    "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1",                 // capture-promotions both ways
    "n1n5/1P1k4/8/8/8/8/8/4K3 w - - 0 1",               // checking knight promotion
    "4k3/8/8/8/8/8/1p6/R1N1K3 b - - 0 1",
    "7k/8/8/8/8/8/8/K6R b - - 0 1",
    "k7/8/8/8/3q4/8/8/7K w - - 0 1",
    "8/8/8/8/8/3k4/3q4/3K4 w - - 0 1",                  // checkmated
    "7k/5Q2/8/8/8/8/8/K7 b - - 0 1",                    // stalemate
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "4k3/8/8/2KPp2r/8/8/8/8 w - e6 0 1",                // en passant exposes the king on the rank
    "4k3/8/8/8/1b6/8/3P4/4K3 w - - 0 1",                // pinned pawn
    "4k3/4q3/8/8/8/8/4N3/4K3 w - - 0 1",                // pinned knight
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
};

// The promotions the generators produce: queens always; knights only outside
// check and only when the knight attacks the enemy king from the promotion
// square.
bool generated_promotion(Move m, bool evading) {
    const uint32_t flag = move_flag(m);
    if (flag == FLAG_PROMO_Q) return true;
    if (flag != FLAG_PROMO_N || evading) return false;
    const Square to = move_to(m);
    const Square k = king_square(opponent(side_to_move()));
    const int df = std::abs(file_of(to) - file_of(k)), dr = std::abs(rank_of(to) - rank_of(k));
    return (df == 1 && dr == 2) || (df == 2 && dr == 1);
}

// A generated list as entry words, key << 16 | move.
std::vector<uint32_t> entries(PickEntry* begin, PickEntry* end) {
    std::vector<uint32_t> words;
    for (PickEntry* p = begin; p < end; ++p) words.push_back(entry_word(*p));
    return words;
}

template <Color Us>
std::vector<Move> legal_generated() {
    std::vector<uint32_t> list;
    if (in_check<Us>()) {
        current->capture_targets = ALL_SQUARES;
        list = entries(current->moves, collect_evasions<Us>(current->moves));
    } else {
        current->capture_targets = pos.bb[opponent(Us)];
        list = entries(current->moves, collect_quiets<Us>(collect_captures<Us>(current->moves)));
    }
    std::vector<Move> legal;
    for (uint32_t e : list)
        if (is_legal<Us>(e & 0xffff)) legal.push_back(e & 0xffff);
    return legal;
}

struct Stats {
    int positions = 0;
    int in_check = 0;
    int checks_generated = 0;
    int promotions = 0;
};

// Every check on one evaluated position; describes the position in failures.
template <Color Us>
void check_position(Stats& stats) {
    constexpr Color Them = opponent(Us);
    const reference::Board ref = reference::from_engine();
    const std::string where = "position with key " + std::to_string(current->key);
    const bool evading = in_check<Us>();
    ASSERT_EQ(evading, reference::in_check(ref)) << where;
    ++stats.positions;
    stats.in_check += evading;

    // 1. Every generated move passes is_pseudo_legal, with the targets each
    // generator is used with.
    std::vector<std::pair<const char*, std::vector<uint32_t>>> lists;
    current->capture_targets = pos.bb[Them];
    lists.push_back({"captures", entries(current->moves, collect_captures<Us>(current->moves))});
    if (evading) {
        current->capture_targets = ALL_SQUARES;
        lists.push_back({"evasions", entries(current->moves, collect_evasions<Us>(current->moves))});
        current->capture_targets = pos.bb[Them];
        lists.push_back({"evasions (captures only)", entries(current->moves, collect_evasions<Us>(current->moves))});
    } else {
        lists.push_back({"quiets", entries(current->moves, collect_quiets<Us>(current->moves))});
        current->gain_threshold = -32768;
        lists.push_back({"gain quiets", entries(current->moves, collect_gain_quiets<Us>(current->moves))});
        current->capture_targets = pos.bb[Them];
        lists.push_back({"checks", entries(current->moves, collect_checks<Us>(current->moves))});
        current->capture_targets = pos.bb[Them] & ~pos.bb[PAWN + Them];
        lists.push_back({"checks (pawns outside targets)", entries(current->moves, collect_checks<Us>(current->moves))});
    }
    for (auto& [name, list] : lists) {
        std::vector<uint32_t> sorted = list;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << name << " repeats a move, " << where;
        for (uint32_t e : list) {
            const Move m = e & 0xffff;
            EXPECT_TRUE(is_pseudo_legal<Us>(m)) << name << " move " << std::hex << m << ", " << where;
            // 4. gives_check against the board after the move, promotions left
            // out; en passant discoveries and castling-rook checks are not seen.
            if (is_promotion(m)) continue;
            const bool checks = reference::checks_after(ref, m);
            const bool said = gives_check<Us>(m);
            if (move_flag(m) == FLAG_CASTLE) {
                EXPECT_FALSE(said) << where;
            } else if (move_flag(m) == FLAG_EP && checks && !said) {
                EXPECT_FALSE(pawn_attacks[Us][move_to(m)] & pos.bb[KING + Them]) << where;
            } else {
                EXPECT_EQ(said, int(checks)) << name << " move " << std::hex << m << ", " << where;
            }
        }
    }

    // 3. Every check generated gives check and lands outside the targets.
    if (!evading) {
        for (int i = 3; i < 5; ++i) {
            const Bitboard targets = i == 3 ? pos.bb[Them] : pos.bb[Them] & ~pos.bb[PAWN + Them];
            for (uint32_t e : lists[i].second) {
                const Move m = e & 0xffff;
                EXPECT_TRUE(reference::checks_after(ref, m)) << "check " << std::hex << m << ", " << where;
                EXPECT_FALSE(targets & bit(move_to(m))) << where;
                ++stats.checks_generated;
            }
        }
    }

    // 2. The legal moves equal the reference's, less the promotions the
    // generators leave out.
    std::vector<Move> expected;
    for (Move m : reference::legal_moves(ref)) {
        stats.promotions += is_promotion(m);
        if (!is_promotion(m) || generated_promotion(m, evading)) expected.push_back(m);
    }
    std::vector<Move> got = legal_generated<Us>();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected) << where;

    // see_ok is monotone in the margin: passing a margin passes every lower one.
    for (uint32_t e : lists[0].second) {
        const Move m = e & 0xffff;
        for (int margin : {-400, -50, 0, 100, 500})
            if (see_ok<Us>(m, margin)) {
                EXPECT_TRUE(see_ok<Us>(m, margin - 50)) << where;
            }
    }
}

void check_current(Stats& stats) {
    evaluate_position();
    if (side_to_move() == White)
        check_position<White>(stats);
    else
        check_position<Black>(stats);
}

// A random legal move of the current, evaluated position (under-promotions
// included), or 0 when there is none.
Move random_move(std::mt19937& rng) {
    const std::vector<Move> moves = reference::legal_moves(reference::from_engine());
    if (moves.empty()) return 0;
    return moves[std::uniform_int_distribution<size_t>(0, moves.size() - 1)(rng)];
}

class GeneratorConsistency : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_engine_for_tests(); }
};

TEST_F(GeneratorConsistency, RandomPlayouts) {
    std::mt19937 rng(20240517);
    Stats stats;
    for (const char* fen : PLAYOUT_FENS) {
        for (int game = 0; game < 4; ++game) {
            setup_fen(fen);
            for (int ply = 0; ply < 50; ++ply) {
                check_current(stats);
                if (HasFatalFailure() || HasFailure()) {
                    ADD_FAILURE() << "in a playout from " << fen << " at ply " << ply;
                    return;
                }
                const Move m = random_move(rng);
                if (!m) break;
                make_move_any(m);
            }
        }
    }
    // The playouts must reach the situations the checks are about.
    EXPECT_GT(stats.positions, 800);
    EXPECT_GT(stats.in_check, 30);
    EXPECT_GT(stats.checks_generated, 300);
    EXPECT_GT(stats.promotions, 20);
}

TEST_F(GeneratorConsistency, Fixtures) {
    Stats stats;
    for (const char* fen : FIXTURES) {
        setup_fen(fen);
        check_current(stats);
        if (HasFailure()) {
            ADD_FAILURE() << "fixture " << fen;
            return;
        }
    }
}

}  // namespace
