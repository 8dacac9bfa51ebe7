#include "movegen/picker.h"

#include <cassert>

#include "board/board.h"
#include "board/move_tests.h"
#include "movegen/generators.h"
#include "movegen/history.h"

namespace {

// A killer is handed out before the quiet moves only when it is still a
// quiet, ordinary move that can be played here.
template <Color Us>
bool killer_playable(Move k) {
    return k != 0 && pos.board[move_to(k)] == EMPTY && !is_ep_or_promotion(k) && is_pseudo_legal<Us>(k);
}

}  // namespace

// Selection step: swaps the greatest entry from pick_cursor on (by
// entry_order, the first of equals) into the cursor slot, advances the
// cursor and returns its move; 0 without advancing at the end of the list.
Move pick_best() {
    PlyState& st = *current;
    PickEntry* list = st.moves;
    const int c = st.pick_cursor;
    assert(c >= 0 && c < MOVE_LIST_SIZE);
    const uint32_t first = entry_word(list[c]);
    if (first == 0) return 0;   // LIST_END
    int best = c;
    int32_t best_order = int32_t(first);
    for (int i = c + 1;; ++i) {
        const int32_t order = entry_order(list[i]);
        if (order == 0) break;
        if (order > best_order) {
            best_order = order;
            best = i;
        }
    }
    list[best] = word_entry(first);
    list[c] = word_entry(uint32_t(best_order));
    st.pick_cursor = c + 1;
    return uint16_t(best_order);   // the chosen entry's move, the low half of its word
}

// ORs the killer keys or the history ratio into the key of every quiet entry
// (empty to-square, no en passant or promotion flag) of a list.
void score_quiets(PickEntry* list) {
    const PlyState& st = *current;
    for (; !is_list_end(*list); ++list) {
        const Move m = list->move;
        if (pos.board[move_to(m)] != EMPTY || is_ep_or_promotion(m)) continue;
        if (m == st.killers[0])
            add_key(*list, KILLER_1_KEY);
        else if (m == st.killers[1])
            add_key(*list, KILLER_2_KEY);
        else
            add_key(*list, uint16_t(history_ratio(history[pos.board[move_from(m)]][move_to(m)])));
    }
}

// Hands out the next move of the current record by its pick_stage: good
// captures, killers, quiets, losing captures (from STAGE_CAPTURES); evasions
// (from STAGE_EVASIONS); captures of capture_targets then checks (from
// STAGE_FUTILE). 0 when none is left.
template <Color Us>
Move next_move() {
    constexpr Color Them = opponent(Us);
    PlyState& st = *current;
    PickEntry* list = st.moves;

    switch (st.pick_stage) {
    case STAGE_CAPTURES: {
        // Losing captures go to the front, good ones stay behind them; with
        // indices an empty list never steps before its first entry.
        st.capture_targets = pos.bb[Them];
        const int n = int(collect_captures<Us>(list) - list);
        int q = 0;
        for (int p = n - 1; p >= q;) {
            if (see_ok<Us>(list[p].move, GOOD_CAPTURE_MIN_SEE)) {
                --p;
            } else {
                const PickEntry t = list[q];
                list[q] = list[p];
                list[p] = t;
                ++q;
            }
        }
        st.quiet_start = q;
        st.pick_cursor = q;
        st.pick_stage = STAGE_GOOD_CAPTURES;
    }
        [[fallthrough]];
    case STAGE_GOOD_CAPTURES:
        if (const Move m = pick_best()) return m;
        st.pick_stage = STAGE_KILLER_1;
        [[fallthrough]];
    case STAGE_KILLER_1:
        if (killer_playable<Us>(st.killers[0])) {
            st.pick_stage = STAGE_KILLER_2;
            return st.killers[0];
        }
        st.pick_stage = STAGE_KILLER_2;
        [[fallthrough]];
    case STAGE_KILLER_2:
        if (killer_playable<Us>(st.killers[1])) {
            st.pick_stage = STAGE_GENERATE_QUIETS;
            return st.killers[1];
        }
        st.pick_stage = STAGE_GENERATE_QUIETS;
        [[fallthrough]];
    case STAGE_GENERATE_QUIETS:
        collect_quiets<Us>(list + st.quiet_start);
        st.pick_cursor = st.quiet_start;
        st.pick_stage = STAGE_QUIETS;
        [[fallthrough]];
    case STAGE_QUIETS:
        for (;;) {
            Move m;
            if (st.pick_flags & PICK_UNSORTED) {
                m = list[st.pick_cursor].move;
                if (m) ++st.pick_cursor;
            } else {
                m = pick_best();
            }
            if (!m) break;
            if (m == st.killers[0] || m == st.killers[1]) continue;
            return m;
        }
        st.pick_stage = STAGE_END_LOSING;
        [[fallthrough]];
    case STAGE_END_LOSING:
        list[st.quiet_start] = LIST_END;
        st.pick_cursor = 0;
        st.pick_stage = STAGE_LOSING_CAPTURES;
        [[fallthrough]];
    case STAGE_LOSING_CAPTURES:
        return pick_best();
    case STAGE_EVASIONS:
        st.capture_targets = ALL_SQUARES;
        collect_evasions<Us>(list);
        score_quiets(list);
        st.pick_cursor = 0;
        st.pick_stage = STAGE_SCORED_EVASIONS;
        return pick_best();
    case STAGE_SCORED_EVASIONS:
        return pick_best();
    case STAGE_FUTILE:
        collect_captures<Us>(list);
        st.pick_cursor = 0;
        st.pick_stage = STAGE_FUTILE_CAPTURES;
        [[fallthrough]];
    case STAGE_FUTILE_CAPTURES:
        if (const Move m = pick_best()) return m;
        st.pick_stage = STAGE_GENERATE_CHECKS;
        [[fallthrough]];
    case STAGE_GENERATE_CHECKS:
        collect_checks<Us>(list);
        st.pick_cursor = 0;
        st.pick_stage = STAGE_QUIET_CHECKS;
        return pick_best();
    case STAGE_QUIET_CHECKS:
        return pick_best();
    default:
        return 0;
    }
}

// Counts one more try, no cutoff, for every quiet move handed out before the
// cutoff move of a quiet-stage cutoff: the entries from quiet_start up to,
// not including, the cutoff move's own entry at pick_cursor - 1. Call after
// the cutoff move has been taken back.
void count_quiet_tries() {
    const PlyState& st = *current;
    for (int i = st.quiet_start; i < st.pick_cursor - 1; ++i) {
        const Move m = st.moves[i].move;
        history_count(history[pos.board[move_from(m)]][move_to(m)], false);
    }
}

template Move next_move<White>();
template Move next_move<Black>();
