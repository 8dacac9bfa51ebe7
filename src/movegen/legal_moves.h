// Every legal move of the current position, for callers that judge moves
// from outside the search (the position command, perft): the generators plus
// the legality filter, with the under-promotions the generators leave out
// added after each queen promotion.
#pragma once

#include "board/board.h"
#include "board/move_tests.h"
#include "board/tables.h"
#include "eval/evaluate.h"
#include "movegen/generators.h"

constexpr int MAX_LEGAL_MOVES = 256;

// Calls visit(m) for every legal move of Us. Evaluates the position first.
// The list lives in the record's own move list (capture_targets is set
// too), so the visits may make moves.
template <Color Us, typename Visit>
void visit_legal_moves(Visit&& visit) {
    constexpr Color Them = opponent(Us);
    evaluate_position();
    PlyState& st = *current;
    const bool evading = in_check<Us>();
    PickEntry* end;
    if (evading) {
        st.capture_targets = ALL_SQUARES;
        end = collect_evasions<Us>(st.moves);
    } else {
        st.capture_targets = pos.bb[Them];
        end = collect_quiets<Us>(collect_captures<Us>(st.moves));
    }
    // Outside check the generators give a knight promotion exactly when the
    // knight attacks the king from its square; in check never.
    const Bitboard enemy_king = pos.bb[KING + Them];
    for (const PickEntry* p = st.moves; p < end; ++p) {
        const Move m = p->move;
        if (!is_legal<Us>(m)) continue;
        visit(m);
        if (move_flag(m) != FLAG_PROMO_Q) continue;
        const Square from = move_from(m), to = move_to(m);
        visit(make_move_value(from, to, FLAG_PROMO_R));
        visit(make_move_value(from, to, is_dark(to) ? FLAG_PROMO_BD : FLAG_PROMO_BL));
        if (evading || !(knight_attacks[to] & enemy_king)) visit(make_move_value(from, to, FLAG_PROMO_N));
    }
}

// Writes every legal move of the side to move to out (MAX_LEGAL_MOVES
// entries) and returns the count.
int legal_moves(Move* out);

// Is m a legal move of Us here? Safe for any 16-bit value, however damaged.
template <Color Us>
bool is_legal_move(Move m) {
    bool found = false;
    visit_legal_moves<Us>([&](Move x) { found |= x == m; });
    return found;
}
