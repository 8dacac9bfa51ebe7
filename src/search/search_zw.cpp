// Zero-window search of nodes off the principal variation whose side to move
// is not in check: where almost all of the selectivity lives.
#include "board/move_tests.h"
#include "movegen/picker.h"
#include "search/search_common.h"
#include "search/tt.h"
#include "smp/search_bridge.h"

using namespace search_detail;

namespace {

// A refutation: stored as a lower bound (clamped to beta from
// ZW_CLAMP_MIN_DEPTH on) and, for a quiet move, fed to the killers and the
// history, where every quiet move handed out before it in the quiet stage
// earns one more try.
int zw_cutoff(Move m, int v, int beta, int depth, SearchFlags flags, Move hash_move, bool split = false) {
    current->best_move = m;
    if (depth >= ZW_CLAMP_MIN_DEPTH && v > beta) v = beta;
    tt_store_lower(m, v, depth);
    if (is_quiet(m)) {
        if (current->killers[0] != m && !(flags & SF_KEEP_KILLERS)) {
            current->killers[1] = current->killers[0];
            current->killers[0] = uint16_t(m);
        }
        count_history(m, true);
        // Not at a node with a split point, whose moves were not searched in
        // the order the picker handed them out.
        if (!split && m != hash_move && current->pick_stage == STAGE_QUIETS) count_quiet_tries();
    }
    return v;
}

}  // namespace

// Is the node worth at least beta? Window (beta - 1, beta); fail-soft below
// ZW_CLAMP_MIN_DEPTH, move-loop results clamped to [beta - 1, beta] from
// there on.
// Leaves the refutation or the hash move (or 0) in the node's best_move and
// updates killers and history at quiet cutoffs.
template <Color Us>
int search_zw(int beta, int depth, SearchFlags flags) {
    constexpr Color Them = opponent(Us);

    // 1. Node hooks, the quiescence below one ply, then the entry tests.
    node_hooks();
    if (depth < ONE_PLY) return quiesce<Us>(beta - 1, beta, QUIESCE_DEPTH, flags);
    int v;
    if (zw_entry_ends(beta, flags, &v)) return v;

    // 2. A move handed down by the caller is tried first; no bounds known yet.
    Move hash_move = flags & SF_MOVE;
    current->best_move = hash_move;
    int low_score = -MATE, low_depth = -1;
    int high_score = MATE, high_depth = 0;

    // 3. Main hash probe: bounds deep enough end the node at once.
    if (TtEntry* te = tt_probe(current->key)) {
        refresh_generation(te);
        const TtEntry e = tt_read(te);
        if (e.upper_depth != 0) {
            high_score = e.upper_score;
            high_depth = e.upper_depth;
            if (e.upper_score < beta && e.upper_depth >= depth) return e.upper_score;
        }
        if (e.move) {
            hash_move = e.move;
            current->best_move = e.move;
            low_depth = e.lower_depth;
            if (e.lower_depth != 0) low_score = e.lower_score;
        }
        if (e.lower_score >= beta && e.lower_depth >= depth) return e.lower_score;
    }

    // 4. A node expected to fail high lets its first child skip the null move.
    SearchFlags child_bit = low_score >= beta ? SF_SKIP_NULL : (flags & SF_SKIP_NULL);

    // 5. Evaluate unless the parent already did.
    if (flags & SF_EVALUATE) evaluate_position();

    // 6. In check: the evasion search takes the node over.
    if (in_check<Us>()) return search_zw_evasions<Us>(beta, depth, (flags & SF_EXT) | hash_move | child_bit);
    const int eval = current->eval;

    // 7. Static pruning: far above beta at low depth, return the margin value,
    // unless a pawn of the opponent is about to promote.
    v = eval - STATIC_PRUNING_DEPTH_MARGIN * depth - STATIC_PRUNING_MARGIN;
    if (v >= beta && depth <= STATIC_PRUNING_MAX_DEPTH && !their_seventh_rank_pawns<Us>()) return v;

    // 8. Razoring: far below beta near the horizon, trust the quiescence.
    if (eval + RAZOR_MARGIN < beta && depth <= RAZOR_MAX_DEPTH) {
        v = quiesce<Us>(beta - 1, beta, QUIESCE_DEPTH, hash_move | SF_PROBE);
        return std::max(eval + RAZOR_MARGIN, v);
    }

    // 9. Null move: pass and see whether beta still holds NULL_MOVE_REDUCTION
    // shallower.
    Bitboard threat = 0;
    if (depth >= NULL_MOVE_MIN_DEPTH && eval + NULL_MOVE_EVAL_MARGIN >= beta && !(flags & SF_SKIP_NULL) &&
        beta > -MATE_BOUND && (pos.bb[Us] & ~pos.bb[PAWN + Us] & ~pos.bb[KING + Us]) &&
        (depth >= NULL_MOVE_PROMOTION_DEPTH || !their_pawn_may_promote<Us>())) {
        make_null_move();
        v = -search_zw<Them>(1 - beta, depth - NULL_MOVE_REDUCTION, SF_PROBE);
        unmake_null_move();
        if (v >= beta) {
            tt_store_lower(0, v, depth);
            return v;
        }
        // The opponent's answer to the pass names the piece it threatens. A
        // null-move child that went straight to the quiescence left the
        // record's older best move there; that stale square is used as it is.
        const Move t = uint16_t((current + 1)->best_move);
        if (t != 0) {
            const int victim = pos.board[move_to(t)];
            if (victim != EMPTY && piece_color(victim) == Us) threat = bit(move_to(t));
        }
    }

    // 10. Internal iterative deepening for a hash move worth trusting.
    if (depth >= IID_MIN_DEPTH && !(flags & SF_SKIP_NULL) &&
        (hash_move == 0 || low_score < beta || low_depth < depth - HASH_DEPTH_SLACK) &&
        (high_score >= beta || high_depth < depth - HASH_DEPTH_SLACK)) {
        v = search_zw<Us>(beta, depth - IID_REDUCTION, SF_PROBE | SF_KEEP_KILLERS);
        if (v >= beta) {
            if (current->best_move) hash_move = Move(current->best_move);
            low_depth = depth - IID_REDUCTION;
            low_score = beta;
        }
    }

    // 11. Fail-soft floor: mated here unless a move helps.
    int best = current_ply() - MATE;
    int count = 0;
    int futile = 0;

    // 12. The hash move, with its singular extension.
    int singular_ext = 0;
    if (hash_move && is_pseudo_legal<Us>(hash_move) && is_legal<Us>(hash_move)) {
        count = 1;
        int ext = gives_check<Us>(hash_move) ? CHECK_EXTENSION : 0;
        const int checked = ext;
        ext = zw_singular_extension<Us, false>(hash_move, ext, beta, depth, flags, low_score, low_depth);
        singular_ext = ext > checked ? ext : 0;
        make_move<Us>(hash_move);
        v = -search_zw<Them>(1 - beta, depth + ext - ONE_PLY,
                             (ext_flags(ext) | CHILD_FLAGS) | (child_bit ^ SF_SKIP_NULL));
        unmake_move<Us>(hash_move);
        if (v > best) {
            best = v;
            if (v >= beta) return zw_cutoff(hash_move, v, beta, depth, flags, hash_move);
        }
        child_bit = SF_SKIP_NULL;
    }

    // 13. Loop preparation: the picker from its first stage, the reverse
    // move, the late-move limit.
    current->pick_stage = STAGE_CAPTURES;
    current->pick_flags = 0;
    const Move reverse = reverse_move(beta > 0);
    const int lmp = late_move_limit(depth);

    // 14. Node futility: far below beta only captures and checks may help.
    const int nf = node_futility<Us>(eval, depth, beta, best, futile);

    // 15. Split point: with other processes to help, a deep node lists its
    // remaining moves for them instead of searching them one by one.
    SplitPoint* sp =
        depth >= SPLIT_MIN_DEPTH && process_count >= 2 ? &open_split_point(beta, depth, singular_ext) : nullptr;

    // 16. The move loop: every pruning test runs before the move is made.
    Move m;
    while ((m = next_move<Us>()) != 0) {
        if (m == hash_move || !is_legal<Us>(m)) continue;
        ++count;
        if (m == reverse) {
            best = std::max(best, 0);
            continue;
        }
        const int ext = current->pick_stage == STAGE_QUIET_CHECKS || gives_check<Us>(m) ? CHECK_EXTENSION : 0;
        const int full = depth + ext - ONE_PLY;
        int d = full;
        if (skip_quiet_move<Us>(m, ext, count, depth, lmp, eval, nf, beta, threat, full, d, best)) continue;
        if (sp) {
            add_split_move(*sp, m, current->pick_stage, d, full, ext);
            continue;
        }
        v = search_move_zw<Us>(m, beta, d, full, ext, child_bit);
        if (v > best) {
            best = v;
            if (v >= beta) return zw_cutoff(m, v, beta, depth, flags, hash_move);
        }
        child_bit = SF_SKIP_NULL;
    }

    // 17. No move at all and no futility: stalemate, a draw at any depth.
    if (count == 0 && futile == 0) {
        if (sp) sp_unlock(*sp);   // it never became active
        tt_store_upper(0, ANY_DEPTH);
        tt_store_lower(0, 0, ANY_DEPTH);
        return 0;
    }
    // 18. Split point: the listed moves, searched together with the
    // processes that join.
    if (sp) {
        const SplitResult r = joint_search<Us>(*sp, best);
        if (r.move) return zw_cutoff(r.move, r.score, beta, depth, flags, hash_move, true);
        best = r.score;
    }

    // 19. Fail low: clamped to beta - 1 from ZW_CLAMP_MIN_DEPTH on and stored
    // as an upper bound.
    if (depth >= ZW_CLAMP_MIN_DEPTH && best < beta - 1) best = beta - 1;
    tt_store_upper(best, depth);
    return best;
}

template int search_zw<White>(int, int, SearchFlags);
template int search_zw<Black>(int, int, SearchFlags);
