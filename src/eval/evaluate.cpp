#include "eval/evaluate.h"

#include <algorithm>
#include <initializer_list>

#include "board/board.h"
#include "board/tables.h"
#include "eval/kpk.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/terms.h"

namespace {

constexpr Bitboard ROOK_FILES = file_mask(0) | file_mask(7);

constexpr Bitboard squares(std::initializer_list<int> list) {
    Bitboard b = 0;
    for (int s : list) b |= bit(s);
    return b;
}

// Reduction for few pawn files and the endgame rules for the side Us that the
// blended score v favours (White when v > 0, Black when v <= 0). Changes v
// and returns the scale, out of 15, that the whole score is multiplied by.
template <Color Us>
int favoured_side_rules(int& v, uint32_t m, const EvalContext& ctx) {
    constexpr Color Them = opponent(Us);
    constexpr int Sign = Us == White ? 1 : -1;
    // The bishop that controls the promotion corner of the a-file and of the
    // h-file: a8 is light and h8 dark, a1 dark and h1 light.
    constexpr int A_BISHOP = (Us == White ? BISHOP_LIGHT : BISHOP_DARK) + Us;
    constexpr int H_BISHOP = (Us == White ? BISHOP_DARK : BISHOP_LIGHT) + Us;
    constexpr Bitboard A_CORNER = Us == White ? squares({A7, B7, A8, B8}) : squares({A1, B1, A2, B2});
    constexpr Bitboard H_CORNER = Us == White ? squares({G7, H7, G8, H8}) : squares({G1, H1, G2, H2});
    constexpr Bitboard A_SIDE = Us == White ? squares({A7, B7, C7, A8, B8, C8}) : squares({A1, B1, C1, A2, B2, C2});
    constexpr Bitboard H_SIDE = Us == White ? squares({F7, G7, H7, F8, G8, H8}) : squares({F1, G1, H1, F2, G2, H2});
    constexpr Bitboard RANK6 = rank_mask(Us == White ? 5 : 2);

    const Bitboard own_pawns = pos.bb[PAWN + Us], enemy_pawns = pos.bb[PAWN + Them];
    const Bitboard own_king = pos.bb[KING + Us], enemy_king = pos.bb[KING + Them];

    // Few files with pawns make a win harder.
    int lead = Sign * v;
    lead -= (ctx.pawns->draw_weight[Us] * std::min(lead, 100)) >> 6;
    v = Sign * lead;
    int s = Us == White ? material_white_scale(m) : material_black_scale(m);

    // Wrong bishop and rook pawns: the defending king in the corner the
    // bishop cannot drive it from.
    const bool single_bishop = Us == White ? material_white_single_bishop(m) : material_black_single_bishop(m);
    if (single_bishop && !(own_pawns & ~ROOK_FILES)) {
        const bool no_a_pawn = !(own_pawns & file_mask(0)), no_h_pawn = !(own_pawns & file_mask(7));
        if ((no_h_pawn && !pos.bb[A_BISHOP] && (enemy_king & A_CORNER)) ||
            (no_a_pawn && !pos.bb[H_BISHOP] && (enemy_king & H_CORNER))) {
            s = std::min(s, 1);
            if (!own_pawns) {
                s = 0;
            } else {
                const Square last = Us == White ? lsb(own_pawns) : msb(own_pawns);
                const Bitboard beside = Us == White ? adjacent_north[last] : adjacent_south[last];
                if (!(enemy_pawns & beside))
                    s = 0;
                else if (!more_than_one(own_pawns) && enemy_pawns && !more_than_one(enemy_pawns))
                    s = 0;
            }
        }
        const Bitboard blocked_on_6 = own_pawns & RANK6 & (Us == White ? enemy_pawns >> 8 : enemy_pawns << 8);
        if (blocked_on_6) {
            if (no_h_pawn && (enemy_king & A_SIDE)) s = std::min(s, 1);
            if (no_a_pawn && (enemy_king & H_SIDE)) s = std::min(s, 1);
        }
    }

    // Stalemate of a bare king.
    if (enemy_king && pos.bb[Them] == enemy_king && current->turn == Them &&
        !(enemy_king & ctx.attacks[Us]) && !(king_attacks[lsb(enemy_king)] & ~ctx.attacks[Us]))
        s = 0;

    // King and pawn against king: the table decides.
    if (material_phase(m) == 0 && own_pawns && !more_than_one(own_pawns) && !enemy_pawns && own_king && enemy_king) {
        const Square p = lsb(own_pawns), k = lsb(own_king), lone = lsb(enemy_king);
        const bool won = Us == White ? kpk_white_wins(current->turn, p, k, lone) : kpk_black_wins(current->turn, p, k, lone);
        v = won ? v + Sign * 300 : 0;
    }
    return s;
}

// Score of a position whose piece counts lie outside the material table:
// plain material and a phase of 0..24, no endgame rules.
template <bool Hw>
int overflow_score(PackedScore e) {
    int count[2][4];   // queens, rooks, minor pieces, pawns
    for (int c = White; c <= Black; ++c) {
        count[c][0] = popcount<Hw>(pos.bb[QUEEN + c]);
        count[c][1] = popcount<Hw>(pos.bb[ROOK + c]);
        count[c][2] = popcount<Hw>(pos.bb[KNIGHT + c] | bishops(Color(c)));
        count[c][3] = popcount<Hw>(pos.bb[PAWN + c]);
    }
    const int q = std::min(24, count[White][2] + count[Black][2] + 2 * (count[White][1] + count[Black][1]) +
                                   4 * (count[White][0] + count[Black][0]));
    e += S(800, 1150) * (count[White][0] - count[Black][0]) + S(405, 610) * (count[White][1] - count[Black][1]) +
         S(265, 355) * (count[White][2] - count[Black][2]) + S(80, 125) * (count[White][3] - count[Black][3]);
    return (score_op(e) * q + score_eg(e) * (24 - q)) / 24;
}

}  // namespace

template <bool Hw>
void evaluate_position_with() {
    PlyState* const st = current;

    // 1. Cache test: the fields are still those of this position.
    if (st->eval_key == st->key) return;
    st->eval_key = st->key;

    // The material entry is read at step 6; its line is fetched now, so that
    // a miss overlaps the positional terms.
    if (!(st->material & MATERIAL_OVERFLOW)) __builtin_prefetch(&material_table[st->material]);

    // 2.-5. Start values and the positional terms, pawn hash included; the
    // king attack is a plain number that lands in the opening half; passed
    // pawns, threats and king files come last, on complete attack sets.
    EvalContext ctx;
    PackedScore e = st->pst + positional_terms<Hw>(ctx);

    st->white_attacks = ctx.attacks[White];
    st->black_attacks = ctx.attacks[Black];
    st->white_pawn_attacks = ctx.pawn_attacks[White];
    st->black_pawn_attacks = ctx.pawn_attacks[Black];
    st->white_king_blockers = ctx.blockers[White];
    st->black_king_blockers = ctx.blockers[Black];
    st->threatened = ctx.threatened;

    int v;
    if (st->material & MATERIAL_OVERFLOW) {
        // 11. Fallback for piece counts beyond the material table.
        v = overflow_score<Hw>(e);
    } else {
        // 6. Blend by the phase and add the material balance.
        const uint32_t m = material_table[st->material];
        const int phase = material_phase(m);
        v = int16_t((score_op(e) * phase + score_eg(e) * (32 - phase)) / 32 + material_score(m));

        // 7, 8. Rules for the side the score favours; an even score counts for Black.
        const int scale = v > 0 ? favoured_side_rules<White>(v, m, ctx) : favoured_side_rules<Black>(v, m, ctx);

        // 9. Scale.
        v = v * scale / 15;
    }

    // 10. Side to move's point of view.
    st->eval = int16_t(st->turn == White ? v : -v);

    // 12. Gain learning for quiet moves: the change of the evaluation for the
    // side that moved, raised at once and lowered slowly.
    if (st->captured == 0 && st->move != 0 && !(st->move & 0xe000) && st != ply_stack) {
        const int g = -(st->eval + (st - 1)->eval);
        int16_t& learned = gain[st->moved_piece][st->move & 0xfff];
        if (learned > g)
            learned = int16_t(learned - 1);
        else
            learned = int16_t(g);
    }
}

template void evaluate_position_with<true>();
template void evaluate_position_with<false>();
