#include "eval/pawns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "eval/mirror_check.h"
#include "platform/process_state.h"
#include "support/engine_fixture.h"

namespace {

// Fills the pawn entry of fen's position with the software and, where the
// processor has it, the hardware population count; both must agree.
PawnEntry pawn_entry_of(const std::string& fen) {
    init_engine_for_tests();
    setup_fen(fen);
    pawn_entry = pawn_hash_entry(current->pawn_key);
    evaluate_pawns<false>();
    const PawnEntry sw = *pawn_entry;
    if (has_popcnt) {
        evaluate_pawns<true>();
        EXPECT_EQ(0, std::memcmp(&sw, pawn_entry, sizeof sw)) << fen;
    }
    return sw;
}

struct PawnCase {
    const char* name;
    const char* fen;
    int op, eg;
    unsigned passers_white, passers_black;
    int draw_white, draw_black;
};

// Totals worked out by hand from the rules; the breakdown is in each comment.
// Distances: max(6 * files, 3 or 6 * ranks), 3 when the square lies on the
// side the pawn's colour comes from.
const PawnCase PAWN_CASES[] = {
    // h2 alone: one island (0, 3), isolated (15, 20), passed with nothing at
    // rank index 1; proximity 18 (to h8) - 42 (to a1).
    {"one island on the h-file", "7k/8/8/8/8/8/7P/K7 w - - 0 1", -15, -47, 0x80, 0, 25, 36},
    // f2, h2: two islands (0, 6), two isolated pawns (30, 40), the gap h2-f2
    // over an empty g-file (1, 2); proximity 18 - 30.
    {"two islands on the f- and h-files", "7k/8/8/8/8/8/5P1P/K7 w - - 0 1", -31, -60, 0xa0, 0, 16, 36},
    // h3: passed at rank index 2 still gets no base; proximity 15 - 42.
    {"passer on the third rank has no base", "7k/8/8/8/8/7P/8/K7 w - - 0 1", -15, -50, 0x80, 0, 25, 36},
    // h4: base (10, 10) from rank index 3; king terms 2 * 9 - 1 * 42 on h5;
    // proximity 12 - 42.
    {"passer on the fourth rank", "7k/8/8/8/7P/8/8/K7 w - - 0 1", -5, -67, 0x80, 0, 25, 36},
    // White b5: island, isolated, base (20, 25), outside (2, 5), king terms
    // 4 * 18 - 2 * 30 on b6. Black g7: island, isolated, passed at index 1.
    // Proximity 12 - 18.
    {"lone isolated passer with the outside bonus", "4k3/6p1/8/1P6/8/8/8/4K3 w - - 0 1", 22, 36, 0x02, 0x40, 25,
     25},
    // e3 is backward (stop square e4, d4 beside it, f5 attacks e4): (10, 15);
    // d4 passed and defended (nothing at index 3), king terms 2 * 9 - 24.
    // Black f5 isolated with the open-pawn bonus (5, 5). Proximity 12 - 12.
    {"backward pawn, stop square one step ahead", "4k3/8/8/5p2/3P4/4P3/8/4K3 w - - 0 1", 10, 4, 0x08, 0, 16, 25},
    // e2 reaches d4 beside it two steps on: stop square e4, attacked by f5.
    {"backward pawn, stop square two steps ahead", "7k/8/8/5p2/3P4/8/4P3/K7 w - - 0 1", 10, 34, 0x08, 0, 16, 25},
    // e2 with d5: stop square e5, attacked by f6; d5 passed with outside
    // bonus, king terms 4 * 24 - 2 * 30.
    {"backward pawn, stop square three steps ahead", "7k/8/5p2/3P4/8/8/4P3/K7 w - - 0 1", 27, 59, 0x08, 0, 16, 25},
    // a2 behind a3: doubled isolated (4, 8) + isolated (5, 8); a3 at the
    // front: doubled isolated (10, 18) + isolated (15, 20), passed at index 2.
    // Proximity 42 - 24.
    {"doubled isolated pawns", "7k/8/8/8/8/P7/P7/4K3 w - - 0 1", -34, -39, 0x01, 0, 25, 36},
    // The white king on e3 touches the loose d4: (0, 5). Black d4: island,
    // isolated, base (20, 25), outside (2, 5), king terms 4 * 6 - 2 * 30 on
    // d3. Proximity 24 - 6.
    {"king next to an undefended enemy pawn", "4k3/8/8/8/3p4/4K3/8/8 w - - 0 1", -7, 52, 0, 0x08, 36, 25},
    // e5 defends d4, so the king gets nothing. d4: defended passer (5, 10)
    // more; e5 passed at index 3, connected through d4: (5, 10) + 0, king
    // terms 2 * 3 - 24 on e4. Proximity 18 - 6.
    {"king next to a defended enemy pawn", "4k3/8/8/4p3/3p4/4K3/8/8 w - - 0 1", -42, 9, 0, 0x18, 36, 16},
    // No pawns: nothing but the draw weights 6 * 6.
    {"no pawns", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 0, 0, 0, 0, 36, 36},
};

TEST(Pawns, HandComputedStructures) {
    for (const auto& c : PAWN_CASES) {
        SCOPED_TRACE(c.name);
        const PawnEntry e = pawn_entry_of(c.fen);
        EXPECT_EQ(e.key, current->pawn_key);
        EXPECT_EQ(e.pawn_score, S(c.op, c.eg)) << "got (" << score_op(e.pawn_score) << ", " << score_eg(e.pawn_score)
                                               << ")";
        EXPECT_EQ(e.passer_files[White], c.passers_white);
        EXPECT_EQ(e.passer_files[Black], c.passers_black);
        EXPECT_EQ(e.draw_weight[White], c.draw_white);
        EXPECT_EQ(e.draw_weight[Black], c.draw_black);
    }
}

TEST(Pawns, AttackedPawnDefendedAsOftenIsPassed) {
    // e4 attacks d5 and d3 defends it: passed although d5 and f6 stand on
    // the neighbouring files in front.
    EXPECT_EQ(pawn_entry_of("4k3/8/5p2/3p4/4P3/3P4/8/4K3 w - - 0 1").passer_files[White], 0x10);
    // Without the defender the attacked pawn outnumbers it.
    EXPECT_EQ(pawn_entry_of("4k3/8/5p2/3p4/4P3/8/8/4K3 w - - 0 1").passer_files[White], 0);
    // Attacking no pawn at all does not make it passed either (d3 is).
    EXPECT_EQ(pawn_entry_of("4k3/8/5p2/8/4P3/3P4/8/4K3 w - - 0 1").passer_files[White], 0x08);
}

TEST(Pawns, ColourWeights) {
    // d4 (dark, 5) and e4 (light, 5) for White; c6 (light, 3), g7 (dark, 1)
    // for Black.
    const PawnEntry e = pawn_entry_of("4k3/6p1/2p5/8/3PP3/8/8/4K3 w - - 0 1");
    EXPECT_EQ(e.colour_pawns[0], 5);   // white on light
    EXPECT_EQ(e.colour_pawns[1], 3);   // black on light
    EXPECT_EQ(e.colour_pawns[2], 5);   // white on dark
    EXPECT_EQ(e.colour_pawns[3], 1);   // black on dark
}

struct ShelterCase {
    const char* fen;
    int white, black;
};

TEST(Pawns, KingShelterAndStorm) {
    const ShelterCase cases[] = {
        // g1 behind f2 g2 h2, no storm pawn: 0 + 0 + 0 + 5 + 10 + 10, f2 on
        // the centre diagonal at index 1 gives 0.
        {"6k1/8/8/8/8/8/5PPP/6K1 w - - 0 1", 25, -1},
        // A black pawn on h4 storms the outer file: 15 in place of 5.
        {"6k1/8/8/8/7p/8/5PPP/6K1 w - - 0 1", 35, -1},
        // g3 in place of g2: middle shelter 15.
        {"6k1/8/8/8/8/6P1/5P1P/6K1 w - - 0 1", 40, -1},
        // No f-pawn: inner file 30, nothing on the diagonal: 8.
        {"6k1/8/8/8/8/8/6PP/6K1 w - - 0 1", 63, -1},
        // King on g2: f2 stands on the king's rank and counts (index 1).
        {"6k1/8/8/8/8/6PP/5PK1/8 w - - 0 1", 53, -1},
        // King on g3 with every pawn below it: no shelter at all.
        {"6k1/8/8/8/8/6K1/5PPP/8 w - - 0 1", 148, -1},
        // The black king on g8 behind f7 g7 h7 is the mirror.
        {"6k1/5ppp/8/8/8/8/8/6K1 w - - 0 1", -1, 25},
        // A bare king on e1 and e8: 30 + 55 + 30 + 5 + 10 + 10 + 4.
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 144, 144},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const PawnEntry e = pawn_entry_of(c.fen);
        if (c.white >= 0) {
            EXPECT_EQ(e.king_danger_white, c.white);
        }
        if (c.black >= 0) {
            EXPECT_EQ(e.king_danger_black, c.black);
        }
    }
}

TEST(Pawns, CastlingRightsAreWorthFiveEachInTheOpening) {
    const struct {
        const char* rights;
        int op;
    } cases[] = {{"KQkq", 0}, {"KQ", 10}, {"K", 5}, {"Qk", 0}, {"kq", -10}, {"-", 0}};
    for (const auto& c : cases) {
        const PawnEntry e = pawn_entry_of(std::string("r3k2r/8/8/8/8/8/8/R3K2R w ") + c.rights + " - 0 1");
        EXPECT_EQ(e.pawn_score, S(c.op, 0)) << c.rights;
    }
}

TEST(Pawns, ConnectedPassersKeepTheirLoopOrder) {
    // White e5, f6, g5: only f6 finds earlier neighbours (e5, g5) and scores
    // from the lower one: (5, 10) + (10, 15). The mirrored Black e4, f3, g4
    // walks f3 first and both e4 and g4 score from it: (30, 50). The rest of
    // the structure mirrors exactly, so the two entries sum to the difference.
    const char* fen = "4k3/8/5P2/4P1P1/8/8/8/4K3 w - - 0 1";
    const PackedScore white = pawn_entry_of(fen).pawn_score;
    const PackedScore black = pawn_entry_of(mirror_fen(fen)).pawn_score;
    EXPECT_EQ(white + black, S(15, 25) - S(30, 50));
    // Black g4, e5, f6: f6 comes last and finds g4 and e5; the lowest-numbered,
    // g4 (index 4), scores (5, 10) as White's f3 does for e4 and g5 in the
    // mirror, so here the two colours agree.
    const char* agree = "4k3/8/5p2/4p3/6p1/8/8/4K3 w - - 0 1";
    EXPECT_EQ(pawn_entry_of(agree).pawn_score + pawn_entry_of(mirror_fen(agree)).pawn_score, 0);
}

TEST(Pawns, MissingKingsAreSkipped) {
    // Test fixtures without kings must not read tables at a missing square.
    const PawnEntry e = pawn_entry_of("8/8/8/3p4/8/8/3P4/8 w - - 0 1");
    EXPECT_EQ(e.king_danger_white, 0);
    EXPECT_EQ(e.king_danger_black, 0);
    EXPECT_EQ(pawn_entry_of("8/8/8/8/8/8/8/8 w - - 0 1").draw_weight[White], 36);
}

}  // namespace
