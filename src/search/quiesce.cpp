// Quiescence: the tactical tail of a line past the horizon. quiesce stands
// pat and searches captures, near the horizon quiet checks and a few quiet
// moves of large learned gain; quiesce_evasions answers a check.
#include "board/move_tests.h"
#include "board/tables.h"
#include "movegen/generators.h"
#include "movegen/picker.h"
#include "search/search_common.h"
#include "search/tt.h"

using namespace search_detail;

namespace {

// Raises best and alpha by the value v of the searched move m; true when m
// reached beta, after storing it as a lower bound.
inline bool raise_by(Move m, int v, int& best, int& alpha, int beta) {
    if (v > best) best = v;
    if (v > alpha) alpha = v;
    if (v >= beta) {
        tt_store_lower(m, v, QUIESCE_HASH_DEPTH);
        return true;
    }
    return false;
}

// A capture of a piece worth more than the capturing one.
inline bool wins_material(Move m) {
    return piece_value[pos.board[move_from(m)]] < piece_value[pos.board[move_to(m)]];
}

// Hash probe of the quiescence: no depth test and no generation refresh.
// Ends the node with *score when a bound decides it; else leaves the move of
// a lower bound in *hash_move.
inline bool quiesce_probe(int alpha, int beta, Move* hash_move, int* score) {
    const TtEntry* te = tt_probe(current->key);
    if (!te) return false;
    const TtEntry e = tt_read(te);
    if (e.lower_depth != 0) {
        if (e.lower_score >= beta) {
            *score = e.lower_score;
            return true;
        }
        if (e.move) *hash_move = e.move;
    }
    if (e.upper_depth != 0 && e.upper_score <= alpha) {
        *score = e.upper_score;
        return true;
    }
    return false;
}

}  // namespace

// Quiescence value of a node not in check, window (alpha, beta), fail-soft.
// depth counts down from 1 and only decides how long quiet checks are tried.
template <Color Us>
int quiesce(int alpha, int beta, int depth, SearchFlags flags) {
    constexpr Color Them = opponent(Us);

    // 1. Entry tests.
    if (current_ply() >= PLY_GUARD) return static_eval();
    if (is_draw_on_entry()) return 0;

    // 2. Evaluate unless the parent already did.
    if (flags & SF_EVALUATE) evaluate_position();

    // 3. In check: the evasion quiescence takes the node over.
    if (in_check<Us>()) return quiesce_evasions<Us>(alpha, beta, depth, SF_PROBE);
    const int eval = current->eval;

    // 4. Stand pat: the side to move need not capture at all.
    int best = eval + STAND_PAT_BONUS;
    if (best > alpha) {
        if (best >= beta) return best;
        alpha = best;
    }

    // 5. Hash probe.
    Move hash_move = 0;
    int v;
    if ((flags & SF_PROBE) && quiesce_probe(alpha, beta, &hash_move, &v)) return v;

    // 6. Capture-target ladder over the opponent's pieces.
    current->capture_targets = pos.bb[Them];
    best = capture_ladder<Us>(eval, alpha, best);

    // 7. The hash move. A zero-window node whose best move is no longer a
    // capture worth trying gives up at once. wins counts the searched
    // captures of a piece worth more than the capturing one.
    int wins = 0;
    if (hash_move) {
        if (!(current->capture_targets & bit(move_to(hash_move))) && !is_ep_or_promotion(hash_move) &&
            alpha >= beta - 1)
            return beta - 1;
        if (is_pseudo_legal<Us>(hash_move) && is_legal<Us>(hash_move)) {
            wins = wins_material(hash_move) ? 1 : 0;
            make_move<Us>(hash_move);
            v = -quiesce<Them>(-beta, -alpha, depth - 1, QUIESCE_CHILD_FLAGS);
            unmake_move<Us>(hash_move);
            if (raise_by(hash_move, v, best, alpha, beta)) return v;
        }
    }

    // 8. Captures and promotions that do not lose the exchange.
    collect_captures<Us>(current->moves);
    current->pick_cursor = 0;
    Move m;
    while ((m = pick_best()) != 0) {
        if (m == hash_move || !is_legal<Us>(m) || !see_ok<Us>(m, SEE_PRUNING_THRESHOLD)) continue;
        if (wins_material(m)) ++wins;
        make_move<Us>(m);
        v = -quiesce<Them>(-beta, -alpha, depth - 1, QUIESCE_CHILD_FLAGS);
        unmake_move<Us>(m);
        if (raise_by(m, v, best, alpha, beta)) return v;
    }

    // 9. Quiet checks two plies past the horizon, or four when close to alpha.
    // The reverse move is skipped while the running alpha is not negative.
    if (depth >= QUIET_CHECK_MIN_DEPTH ||
        (depth >= QUIET_CHECK_NEAR_ALPHA_MIN_DEPTH && eval + QUIET_CHECK_NEAR_ALPHA_MARGIN >= alpha)) {
        const Move reverse = reverse_move(true);
        collect_checks<Us>(current->moves);
        current->pick_cursor = 0;
        while ((m = pick_best()) != 0) {
            if (!is_legal<Us>(m) || (m == reverse && alpha >= 0) || !see_ok<Us>(m, SEE_PRUNING_THRESHOLD)) continue;
            make_move<Us>(m);
            v = -quiesce_evasions<Them>(-beta, -alpha, depth - 1, QUIESCE_CHILD_FLAGS);
            unmake_move<Us>(m);
            if (raise_by(m, v, best, alpha, beta)) return v;
        }

        // 10. Gain moves: with nothing won yet and nothing hanging, up to
        // MAX_GAIN_MOVES quiet moves whose learned gain could lift the node
        // above alpha.
        if (wins == 0 && eval + GAIN_MOVES_MARGIN >= alpha && !(current->threatened & pos.bb[Us]) &&
            !(king_blockers<Us>() & pos.bb[Them] & ~pos.bb[PAWN + Them]) && !their_pawn_may_promote<Us>()) {
            current->gain_threshold = alpha - eval + GAIN_THRESHOLD_MARGIN;
            collect_gain_quiets<Us>(current->moves);
            current->pick_cursor = 0;
            int searched = 0;
            while ((m = pick_best()) != 0) {
                if (!is_legal<Us>(m) || (m == reverse && alpha >= 0) || !see_ok<Us>(m, SEE_PRUNING_THRESHOLD))
                    continue;
                make_move<Us>(m);
                v = -quiesce<Them>(-beta, -alpha, depth - 1, QUIESCE_CHILD_FLAGS);
                unmake_move<Us>(m);
                if (raise_by(m, v, best, alpha, beta)) return v;
                if (++searched == MAX_GAIN_MOVES) break;
            }
        }
    }

    // 11. No move reached beta: the best value, stored as an upper bound.
    tt_store_upper(best, QUIESCE_HASH_DEPTH);
    return best;
}

// Quiescence value of a node in check, window (alpha, beta), fail-soft. A
// forced reply costs no depth. Stores nothing in the hash table.
template <Color Us>
int quiesce_evasions(int alpha, int beta, int depth, SearchFlags flags) {
    constexpr Color Them = opponent(Us);

    // 1. Entry tests.
    if (current_ply() >= PLY_GUARD) return static_eval();
    if (is_draw_on_entry()) return 0;

    // 2. Hash probe.
    Move hash_move = 0;
    int v;
    if ((flags & SF_PROBE) && quiesce_probe(alpha, beta, &hash_move, &v)) return v;

    // 3. Evaluate unless the parent already did.
    if (flags & SF_EVALUATE) evaluate_position();
    const int eval = current->eval;

    // 4. Mated unless an evasion helps; the ladder may raise the floor.
    int best = current_ply() - MATE;
    current->capture_targets = ALL_SQUARES;
    if (eval - EVASION_LADDER_MARGIN <= alpha) {
        current->capture_targets = pos.bb[Them];
        best = capture_ladder<Us>(eval, alpha, eval - EVASION_LADDER_MARGIN);
    }
    alpha = std::max(alpha, best);

    // 5. Evasions.
    const PickEntry* end = collect_evasions<Us>(current->moves);
    if (end == current->moves) return best;

    // 6. Order them; a hash move worth a capture search goes first.
    const int single = end - current->moves == 1 ? QUIESCE_SINGLE_REPLY_EXTENSION : 0;
    if (!single) {
        score_quiets(current->moves);
        for (PickEntry* p = current->moves; !is_list_end(*p); ++p) {
            if (p->move != hash_move || hash_move == 0) continue;
            if ((current->capture_targets & bit(move_to(hash_move))) || is_ep_or_promotion(hash_move))
                add_key(*p, HASH_EVASION_KEY);
            break;
        }
    }
    current->pick_cursor = 0;

    // 7. Late and hopeless quiet evasions are left out.
    const Move reverse = reverse_move(true);
    int count = 0;
    Move m;
    while ((m = pick_best()) != 0) {
        if (!is_legal<Us>(m)) continue;
        ++count;
        if (m == reverse && alpha >= 0) {
            best = std::max(best, 0);
            continue;
        }
        if (is_quiet(m)) {
            if (count > QUIESCE_QUIET_EVASIONS && !gives_check<Us>(m)) continue;
            v = eval + MOVE_FUTILITY_MARGIN + gain_of(m);
            if (v <= alpha) {
                best = std::max(best, v);
                continue;
            }
        }
        make_move<Us>(m);
        v = -quiesce<Them>(-beta, -alpha, depth - 1 + single, QUIESCE_CHILD_FLAGS);
        unmake_move<Us>(m);
        if (v > best) best = v;
        if (v > alpha) alpha = v;
        if (v >= beta) return v;
    }

    // 8. No move reached beta: the best value, stored nowhere.
    return best;
}

template int quiesce<White>(int, int, int, SearchFlags);
template int quiesce<Black>(int, int, int, SearchFlags);
template int quiesce_evasions<White>(int, int, int, SearchFlags);
template int quiesce_evasions<Black>(int, int, int, SearchFlags);
