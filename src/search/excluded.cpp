// The singular-extension test: zero-window searches of the caller's own
// node that leave one move out. Pared-down search_zw and search_zw_evasions:
// no hash probe or store, no evaluation of their own, no null move, no
// killer or history update.
#include "board/move_tests.h"
#include "movegen/generators.h"
#include "movegen/picker.h"
#include "search/search_common.h"

using namespace search_detail;

// Does any move but the one in SF_MOVE reach beta? Window (beta - 1, beta),
// node not in check and already evaluated. Returns beta - 1 when no other
// move reaches beta, else the value of the first that does.
template <Color Us>
int search_excluded(int beta, int depth, SearchFlags flags) {

    // 1. Node hooks, the quiescence below one ply, then the entry tests.
    node_hooks();
    if (depth < ONE_PLY) return quiesce<Us>(beta - 1, beta, QUIESCE_DEPTH, flags);
    int v;
    if (zw_entry_ends(beta, flags, &v)) return v;
    const Move excluded = flags & SF_MOVE;
    const int eval = current->eval;

    // 2. Floor beta - 1, the picker from its first stage, the pruning limits.
    int best = beta - 1;
    current->pick_stage = STAGE_CAPTURES;
    current->pick_flags = 0;
    const Move reverse = reverse_move(beta > 0);
    const int lmp = late_move_limit(depth);

    // 3. Node futility: only captures and checks when far below beta.
    // The futility values lie below beta, so best stays beta - 1.
    int futile = 0;
    const int nf = node_futility<Us>(eval, depth, beta, best, futile);

    // 4. The move loop, pruned as in search_zw (there is no threat square).
    SearchFlags child_bit = flags & SF_SKIP_NULL;
    int count = 0;
    Move m;
    while ((m = next_move<Us>()) != 0) {
        if (m == excluded || !is_legal<Us>(m)) continue;
        ++count;
        if (m == reverse) {
            best = std::max(best, 0);
            continue;
        }
        const int ext = current->pick_stage == STAGE_QUIET_CHECKS || gives_check<Us>(m) ? CHECK_EXTENSION : 0;
        const int full = depth + ext - ONE_PLY;
        int d = full;
        // No threat square here: late quiet moves are never saved by it.
        if (skip_quiet_move<Us>(m, ext, count, depth, lmp, eval, nf, beta, 0, full, d, best)) continue;
        v = search_move_zw<Us>(m, beta, d, full, ext, child_bit);
        if (v > best) {
            best = v;
            if (v >= beta) return v;
        }
        child_bit = SF_SKIP_NULL;
    }

    // 5. No other move reached beta.
    return best;
}

// The same question for a node in check: its evasions, generated with the
// capture_targets the caller left, minus the move in SF_MOVE.
template <Color Us>
int search_excluded_evasions(int beta, int depth, SearchFlags flags) {
    // 1. The evasion quiescence below one ply, then the entry tests.
    if (depth < ONE_PLY) return quiesce_evasions<Us>(beta - 1, beta, QUIESCE_DEPTH, flags);
    int v;
    if (zw_entry_ends(beta, flags, &v)) return v;
    const Move excluded = flags & SF_MOVE;
    const int eval = current->eval;

    // 2. Evasions; with none, no other move reaches beta.
    const PickEntry* end = collect_evasions<Us>(current->moves);
    if (end == current->moves) return beta - 1;

    // 3. Floor beta - 1, the pruning limits, the evasions keyed afresh.
    int best = beta - 1;
    const int lmp = late_move_limit(depth);
    const Move reverse = reverse_move(beta > 0);
    score_quiets(current->moves);
    current->pick_cursor = 0;

    // 4. The move loop; a forced reply earns no extension here.
    SearchFlags child_bit = flags & SF_SKIP_NULL;
    int count = 0;
    Move m;
    while ((m = pick_best()) != 0) {
        if (m == excluded || !is_legal<Us>(m)) continue;
        ++count;
        if (m == reverse) {
            best = std::max(best, 0);
            continue;
        }
        const bool checks = gives_check<Us>(m);
        const int ext = checks ? CHECK_EXTENSION : 0;
        const int full = depth + ext - ONE_PLY;
        int d = full;
        if (skip_quiet_evasion(m, checks, ext, count, depth, lmp, eval, beta, full, d, best)) continue;
        v = search_move_zw<Us>(m, beta, d, full, ext, child_bit);
        if (v > best) {
            best = v;
            if (v >= beta) return v;
        }
        child_bit = SF_SKIP_NULL;
    }

    // 5. No other move reached beta.
    return best;
}

template int search_excluded<White>(int, int, SearchFlags);
template int search_excluded<Black>(int, int, SearchFlags);
template int search_excluded_evasions<White>(int, int, SearchFlags);
template int search_excluded_evasions<Black>(int, int, SearchFlags);
