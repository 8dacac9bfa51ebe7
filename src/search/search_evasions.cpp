// Zero-window search of nodes whose side to move is in check: all evasions
// at once, no null move, no static pruning, no killer or history updates.
#include "board/move_tests.h"
#include "movegen/generators.h"
#include "movegen/picker.h"
#include "search/search_common.h"
#include "search/tt.h"

using namespace search_detail;

namespace {

int evasion_cutoff(Move m, int v, int depth) {
    current->best_move = m;
    tt_store_lower(m, v, depth);
    return v;
}

}  // namespace

// Is the in-check node worth at least beta? Window (beta - 1, beta),
// fail-soft. SF_MOVE carries the hash move of the handing-over search_zw.
// On a cutoff the node's best_move holds the refutation.
template <Color Us>
int search_zw_evasions(int beta, int depth, SearchFlags flags) {
    constexpr Color Them = opponent(Us);

    // 1. The evasion quiescence below one ply, then the entry tests.
    if (depth < ONE_PLY) return quiesce_evasions<Us>(beta - 1, beta, QUIESCE_DEPTH, flags);
    int v;
    if (zw_entry_ends(beta, flags, &v)) return v;

    // 2. Hash move and main hash probe.
    Move hash_move = flags & SF_MOVE;
    current->best_move = hash_move;
    int low_bound = -MATE;   // L: a lower bound not far too shallow
    int low_depth = -1;
    if (TtEntry* te = tt_probe(current->key)) {
        refresh_generation(te);
        const TtEntry e = tt_read(te);
        if (e.upper_depth != 0 && e.upper_score < beta && e.upper_depth >= depth) return e.upper_score;
        if (e.move) {
            hash_move = e.move;
            current->best_move = e.move;
            low_depth = e.lower_depth;
        }
        if (e.lower_score >= beta && e.lower_depth >= depth) return e.lower_score;
        if (e.lower_depth >= depth - HASH_DEPTH_SLACK && e.lower_score > -MATE) low_bound = e.lower_score;
    }

    // 3. A node expected to fail high lets its first child skip the null move.
    SearchFlags child_bit = low_bound >= beta ? SF_SKIP_NULL : (flags & SF_SKIP_NULL);

    // 4. A deep enough lower bound raises the fail-soft floor.
    int best = current_ply() - MATE;
    if (low_depth >= depth && low_bound > -MATE_BOUND) best = std::min(beta - 1, std::max(low_bound, best));

    // 5. Evaluate unless the parent already did.
    if (flags & SF_EVALUATE) evaluate_position();
    const int eval = current->eval;

    // 6. Near the horizon far below beta, captures of cheap pieces are not
    // even generated.
    current->capture_targets = ALL_SQUARES;
    if (depth <= EVASION_LADDER_MAX_DEPTH && eval - EVASION_LADDER_MARGIN <= beta - 1) {
        current->capture_targets = pos.bb[Them];
        best = capture_ladder<Us>(eval, beta - 1, eval - EVASION_LADDER_MARGIN);
    }

    // 7. Evasions; none means checkmate (or the floor found above).
    const PickEntry* end = collect_evasions<Us>(current->moves);
    if (end == current->moves) return best;
    const int single = end - current->moves == 1 ? SINGLE_REPLY_EXTENSION : 0;
    int count = 0;

    // 8. The hash move, made and evaluated first: it need not answer the check.
    if (hash_move && is_pseudo_legal<Us>(hash_move) && is_legal<Us>(hash_move)) {
        count = 1;
        int ext = gives_check<Us>(hash_move) ? CHECK_EXTENSION : single;
        ext = zw_singular_extension<Us, true>(hash_move, ext, beta, depth, flags, low_bound, low_depth);
        make_move<Us>(hash_move);
        evaluate_position();
        if (attacks_by<Them>() & pos.bb[KING + Us]) {
            unmake_move<Us>(hash_move);
            count = 0;
        } else {
            v = -search_zw<Them>(1 - beta, depth + ext - ONE_PLY,
                                 (ext_flags(ext) | EVALUATED_CHILD_FLAGS) | (child_bit ^ SF_SKIP_NULL));
            unmake_move<Us>(hash_move);
            if (v > best) {
                best = v;
                if (v >= beta) return evasion_cutoff(hash_move, v, depth);
            }
            child_bit = SF_SKIP_NULL;
        }
    }

    // 9. The other evasions, ordered afresh (the singular test may have
    // walked the list).
    score_quiets(current->moves);
    current->pick_cursor = 0;
    const Move reverse = reverse_move(beta > 0);
    const int lmp = late_move_limit(depth);
    Move m;
    while ((m = pick_best()) != 0) {
        if (m == hash_move || !is_legal<Us>(m)) continue;
        ++count;
        if (m == reverse) {
            best = std::max(best, 0);
            continue;
        }
        const bool checks = gives_check<Us>(m);
        const int ext = checks ? CHECK_EXTENSION : single;
        const int full = depth + ext - ONE_PLY;
        int d = full;
        if (skip_quiet_evasion(m, checks, ext, count, depth, lmp, eval, beta, full, d, best)) continue;
        v = search_move_zw<Us>(m, beta, d, full, ext, child_bit);
        if (v > best) {
            best = v;
            if (v >= beta) return evasion_cutoff(m, v, depth);
        }
        child_bit = SF_SKIP_NULL;
    }

    // 10. Fail low: the best value as an upper bound.
    tt_store_upper(best, depth);
    return best;
}

template int search_zw_evasions<White>(int, int, SearchFlags);
template int search_zw_evasions<Black>(int, int, SearchFlags);
