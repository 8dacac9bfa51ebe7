#include "movegen/legal_moves.h"

#include "board/board.h"
#include "board/move_tests.h"
#include "movegen/generators.h"
#include "search/conventions.h"

template <Color Us>
int legal_moves(Move* out) {
    constexpr int LastRank = Us == White ? 7 : 0;
    uint32_t* list = current->moves;
    uint32_t* end;
    if (in_check<Us>()) {
        current->capture_targets = ALL_SQUARES;
        end = collect_evasions<Us>(list);
    } else {
        current->capture_targets = pos.bb[opponent(Us)];
        end = collect_captures<Us>(list);
        end = collect_quiets<Us>(end);
    }

    int n = 0;
    for (uint32_t* e = list; e < end; ++e) {
        const Move m = *e & 0xffff;
        if (!is_legal<Us>(m) || n >= MAX_LEGAL_MOVES) continue;
        out[n++] = m;
    }

    // The generators give queen promotions and only checking knight ones;
    // add the pieces they left out for every promoting from/to pair.
    const int generated = n;
    for (int i = 0; i < generated; ++i) {
        const Move m = out[i];
        if (move_flag(m) != FLAG_PROMO_Q) continue;
        const Square from = move_from(m), to = move_to(m);
        if (rank_of(to) != LastRank) continue;
        const uint32_t bishop = is_dark(to) ? FLAG_PROMO_BD : FLAG_PROMO_BL;
        const uint32_t missing[3] = {FLAG_PROMO_N, FLAG_PROMO_R, bishop};
        for (uint32_t flag : missing) {
            const Move p = make_move_value(from, to, flag);
            bool present = false;
            for (int j = 0; j < generated; ++j) present |= out[j] == p;
            if (!present && n < MAX_LEGAL_MOVES) out[n++] = p;
        }
    }
    return n;
}

int legal_moves_any(Move* out) {
    return current->turn == White ? legal_moves<White>(out) : legal_moves<Black>(out);
}

template int legal_moves<White>(Move*);
template int legal_moves<Black>(Move*);
