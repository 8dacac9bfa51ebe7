// The root: its own table of legal moves, ordered by how the moves fared in
// the iterations before, and the principal-variation search over it.
#include "root/root_search.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/make_move.h"
#include "board/move_tests.h"
#include "board/tables.h"
#include "engine/front_end.h"
#include "eval/evaluate.h"
#include "movegen/picker.h"
#include "platform/output.h"
#include "platform/process_state.h"
#include "root/iterate.h"
#include "root/root_constants.h"
#include "root/time_control.h"
#include "search/search.h"
#include "search/search_constants.h"
#include "search/tt.h"
#include "smp/search_bridge.h"

int root_move_count;
RootMove root_moves[MAX_ROOT_MOVES + 1];

namespace {

bool search_move_allowed(Move m) {
    for (int i = 0; i < search_move_count; ++i)
        if (search_moves[i] == m) return true;
    return false;
}

// Stable selection by order key, highest first; then the keys restart with
// ROOT_ORDER_FIRST for the new first move.
void order_root_moves() {
    for (int p = 0; p < root_move_count; ++p) {
        int best = p;
        for (int j = p + 1; j < root_move_count; ++j)
            if (root_moves[j].order > root_moves[best].order) best = j;
        if (best != p) {
            const RootMove chosen = root_moves[best];
            std::memmove(root_moves + p + 1, root_moves + p, sizeof(RootMove) * size_t(best - p));
            root_moves[p] = chosen;
        }
    }
    for (int p = 0; p < root_move_count; ++p) root_moves[p].order = 0;
    root_moves[0].order = ROOT_ORDER_FIRST;
}

int floor_log2(int n) { return 31 - __builtin_clz(unsigned(n)); }

}  // namespace

namespace {

// A root move after the first as the loop would search it.
struct RootTry {
    Move m;
    int index;      // in the iteration's table
    int searched;   // its number among the moves tried
    int late;
};

// The moves of the root's split point in entry order, for the currmove
// report of those the main process takes itself.
const RootTry* listed_tries;
void report_taken(int entry) { set_pending_currmove(listed_tries[entry].m, listed_tries[entry].searched); }

// What the root loop hands over with its remaining moves.
struct RootLoop {
    int alpha, beta, depth, alpha0, late;
    bool show_lines;
};

// The root moves after the first, shared with the helpers as zero-window
// tests against alpha, with the reductions and extensions the loop would
// give them, as a principal-variation node shares its moves. A move that
// beats alpha there, whoever found it, is the challenger, searched again
// here with the full window and treated as the loop treats it (its order
// keys, the best move, the time decisions' flags, its line); when alpha
// rises the moves not yet known to fail low are listed again against it.
// Returns alpha, at least beta after a cutoff.
template <Color Us>
int share_root_moves(RootLoop& node, const RootMove* table, int from, int& searched) {
    constexpr Color Them = opponent(Us);
    PlyState& root = ply_stack[0];
    RootTry tries[MAX_ROOT_MOVES];
    int pending = 0;
    for (int i = from; table[i].move; ++i) {
        const Move m = table[i].move;
        if (!root_move_is_legal<Us>(m)) continue;
        tries[pending++] = {m, i, ++searched, ++node.late};
    }
    clear_ply_records();
    for (;;) {
        SplitPoint& sp = open_split_point(node.alpha + 1, node.depth, 0);
        for (int j = 0; j < pending; ++j) {
            const Move m = tries[j].m;
            const bool checks = gives_check<Us>(m);
            const int ext = checks ? PV_CHECK_EXTENSION : 0;
            const int full = node.depth - ONE_PLY + ext;
            int d = full;
            const bool quiet = !is_ep_or_promotion(m) && pos.board[move_to(m)] == EMPTY;
            if (quiet && !checks && tries[j].late > LMR_MIN_COUNT && node.depth >= LMR_MIN_DEPTH && ext == 0) {
                const int r = floor_log2(tries[j].late);
                d = d - r > LMR_MIN_REDUCED_DEPTH ? d - r : LMR_MIN_REDUCED_DEPTH;
            }
            add_split_move(sp, m, 0, d, full, ext);
        }
        if (pending == 0) {
            sp_unlock(sp);
            return node.alpha;
        }
        listed_tries = tries;
        const SplitResult r = joint_search<Us>(sp, -MATE, report_taken);
        if (!r.move) return node.alpha;
        // What stays listed: every move not shown to be at or below
        // alpha, but the challenger.
        int kept = 0;
        RootTry challenger{};
        for (int j = 0; j < pending; ++j) {
            if (tries[j].m == r.move) {
                challenger = tries[j];
                continue;
            }
            if (split_move_failed_low(sp, j)) continue;
            tries[kept++] = tries[j];
        }
        pending = kept;

        // The challenger stands as the best move while its re-search runs,
        // so that an abandoned search plays it.
        const Move m = challenger.m;
        const int ext = gives_check<Us>(m) ? PV_CHECK_EXTENSION : 0;
        const int full = node.depth - ONE_PLY + ext;
        root_moves[challenger.index + 1].order = ROOT_ORDER_AFTER_CHALLENGER;
        first_move_held = 0;
        const Move former = root_best_move;
        root_best_move = m;
        set_pending_currmove(m, challenger.searched);
        make_move<Us>(m);
        const int v = -search_pv<Them>(-node.beta, -node.alpha, full, ext_flags(ext));
        unmake_move<Us>(m);
        if (v <= node.alpha) {
            root_best_move = former;
            continue;
        }
        root_moves[challenger.index].order = challenger.searched + ROOT_ORDER_LEADER;
        best_changed = 1;
        root_best_move = m;
        root_best_score = v;
        root_best_bound = v >= node.beta;
        failed_low = 0;
        tt_store_lower(m, v, node.depth);
        if (node.show_lines) print_info(node.depth / 2, node.alpha0, node.beta, v);
        node.alpha = v;
        root.best_move = m;
        if (v >= node.beta) {
            tt_store_lower(m, v, node.depth);
            return v;
        }
        node.late = 0;
        for (int j = 0; j < pending; ++j) tries[j].late = ++node.late;
    }
}

}  // namespace

// Root legality for a pseudo-legal move of Us in the evaluated root record:
// a pinned piece must stay on its line, and an en passant capture must not
// open the king's rank to an enemy rook or queen.
template <Color Us>
int root_move_is_legal(Move m) {
    constexpr Color Them = opponent(Us);
    const PlyState& root = ply_stack[0];
    const Bitboard blockers = Us == White ? root.white_king_blockers : root.black_king_blockers;
    const Square king = king_square(Us);
    const Square from = move_from(m), to = move_to(m);
    if ((blockers & bit(from)) && !(line[king][from] & bit(to))) return 0;
    if (is_en_passant(m) && rank_of(from) == rank_of(king)) {
        const Bitboard straight = pos.bb[ROOK + Them] | pos.bb[QUEEN + Them];
        if (straight & rank_mask(rank_of(king))) {
            const Square victim = (from & 56) | (to & 7);
            const Bitboard occ = occupancy() & ~bit(from) & ~bit(victim);
            if (rook_attacks(king, occ) & straight) return 0;
        }
    }
    return 1;
}

// Fills the root table for the evaluated root record: every legal move the
// picker produces (only the searchmoves ones when a list is active), in
// picker order with the hash move first, all order keys 0.
template <Color Us>
void build_root_moves() {
    PlyState& root = ply_stack[0];
    Move candidate = 0;
    int candidate_depth = -1;
    if (const TtEntry* e = tt_probe(root.key); e && e->move) {
        candidate = e->move;
        candidate_depth = e->lower_depth;
    }
    if (const PvEntry* p = pv_probe(root.key); p && p->move && (!candidate || p->depth > candidate_depth))
        candidate = p->move;

    root.pick_stage = in_check<Us>() ? STAGE_EVASIONS : STAGE_CAPTURES;
    Move list[MAX_ROOT_MOVES];
    int n = 0;
    for (Move m; (m = next_move<Us>()) != 0;) {
        if (!root_move_is_legal<Us>(m)) continue;
        if (search_moves_active && !search_move_allowed(m)) continue;
        if (n < MAX_ROOT_MOVES) list[n++] = m;
    }
    assert(n < MAX_ROOT_MOVES);   // the record's list and two killers always fit
    for (int i = 0; i < n; ++i)
        if (candidate && list[i] == candidate) {
            std::memmove(list + 1, list, sizeof(Move) * size_t(i));
            list[0] = candidate;
            break;
        }

    const int stored = n < MOVE_LIST_SIZE - 1 ? n : MOVE_LIST_SIZE - 1;
    for (int i = 0; i < stored; ++i) root.moves[i] = PickEntry{uint16_t(list[i]), 0};
    root.moves[stored] = LIST_END;
    std::memset(root_moves, 0, sizeof root_moves);
    for (int i = 0; i < n; ++i) root_moves[i].move = list[i];
    root_move_count = n;
}

// One iteration over the root table with the window (alpha, beta) at depth
// half-plies: the first move with the full window, the others with a zero
// window and a re-search when they beat alpha. Fail-hard below: returns
// alpha when nothing beats it. Leaves the root record current.
template <Color Us>
int root_search(int alpha, int beta, int depth) {
    constexpr Color Them = opponent(Us);
    PlyState& root = ply_stack[0];
    if (depth < ONE_PLY) depth = ONE_PLY;
    if (root_moves[0].move == 0) return 0;
    if (verbose) print_line("info depth %d\n", depth / 2);

    order_root_moves();

    root.best_move = 0;
    evaluate_position();
    const int prev = previous_score;
    const Move first = root_moves[0].move;
    const bool root_in_check = in_check<Us>();
    if (root_in_check) {
        root.pick_stage = STAGE_EVASIONS;
    } else {
        root.pick_stage = STAGE_CAPTURES;
        root.pick_flags = 0;
    }

    const int alpha0 = alpha;
    const bool show_lines = depth >= ROOT_LINES_MIN_DEPTH || input_is_console;
    int searched = 0, late = 0;
    int others_depth = 0, others_bound = 0;
    RootMove table[MAX_ROOT_MOVES + 1];
    std::memcpy(table, root_moves, sizeof table);

    for (int i = 0; table[i].move; ++i) {
        const Move m = table[i].move;
        if (!root_move_is_legal<Us>(m)) continue;
        ++searched;
        clear_ply_records();
        set_pending_currmove(m, searched);
        if (m != first) ++late;
        const bool checks = gives_check<Us>(m);
        int ext = checks ? PV_CHECK_EXTENSION : 0;

        // Singular test of the expected best move against the score of the
        // last iteration, at a reduced depth. Not against a mate score: the
        // excluded searches would become a full mate search of every other
        // move, doubling in cost with every iteration.
        if (m == first && depth >= PV_SINGULAR_MIN_DEPTH && prev <= MATE_BOUND && prev >= -MATE_BOUND) {
            const int sd =
                depth - (depth / 2 < SINGULAR_MAX_VERIFY_REDUCTION ? depth / 2 : SINGULAR_MAX_VERIFY_REDUCTION);
            if (prev > alpha && depth - ONE_PLY >= sd) {
                const int b1 = prev - (depth / 2 < SINGULAR_MARGIN_CAP ? depth / 2 : SINGULAR_MARGIN_CAP);
                const int t1 = root_in_check ? search_excluded_evasions<Us>(b1, sd, first)
                                             : search_excluded<Us>(b1, sd, first);
                if (t1 < b1) {
                    ext = ext > FIRST_EXTENSION ? ext : FIRST_EXTENSION;
                    singular_level = 1;
                    others_depth = sd;
                    others_bound = b1 - 1;
                    const int b2 = prev - (depth < SINGULAR_WIDE_MARGIN_CAP ? depth : SINGULAR_WIDE_MARGIN_CAP);
                    const int t2 = root_in_check ? search_excluded_evasions<Us>(b2, sd, first)
                                                 : search_excluded<Us>(b2, sd, first);
                    if (t2 < b2) {
                        singular_level = 2;
                        ext = MAX_EXTENSION;
                        others_bound = b2 - 1;
                    }
                }
            }
        }

        const int full = depth - ONE_PLY + ext;
        int d = full;
        const bool quiet = !is_ep_or_promotion(m) && pos.board[move_to(m)] == EMPTY;
        if (quiet && !checks && late > LMR_MIN_COUNT && depth >= LMR_MIN_DEPTH && ext == 0) {
            const int r = floor_log2(late);
            d = d - r > LMR_MIN_REDUCED_DEPTH ? d - r : LMR_MIN_REDUCED_DEPTH;
        }

        make_move<Us>(m);
        int v;
        if (d >= ONE_PLY && m != first)
            v = -search_zw<Them>(-alpha, d, ext_flags(ext) + CHILD_FLAGS);
        else
            v = -search_pv<Them>(-beta, -alpha, d, ext_flags(ext));
        if (v > alpha && d >= ONE_PLY && m != first) {
            // A challenger: it stands as the best move while its re-search
            // runs, so an abandoned search plays it.
            root_moves[i + 1].order = ROOT_ORDER_AFTER_CHALLENGER;
            first_move_held = 0;
            const Move former = root_best_move;
            root_best_move = m;
            v = -search_pv<Them>(-beta, -alpha, full, ext_flags(ext));
            if (v <= alpha) root_best_move = former;
        }
        unmake_move<Us>(m);

        if (v > alpha) {
            if (m != first) {
                root_moves[i].order = searched + ROOT_ORDER_LEADER;
                best_changed = 1;
            }
            root_best_move = m;
            root_best_score = v;
            root_best_bound = v >= beta;
            failed_low = 0;
            tt_store_lower(m, v, depth);
            if (show_lines) print_info(depth / 2, alpha0, beta, v);
            alpha = v;
            root.best_move = m;
            if (v >= beta) {
                tt_store_lower(m, v, depth);
                return v;
            }
            late = 0;
        } else if (m == first) {
            failed_low = 1;
            singular_level = 0;
            if (show_lines) print_info(depth / 2, alpha0, beta, v);
        }

        // With other processes to help, a deep iteration shares the moves
        // after the first.
        if (m == first && depth >= ROOT_SPLIT_MIN_DEPTH && process_count >= 2 && table[i + 1].move) {
            RootLoop node{alpha, beta, depth, alpha0, late, show_lines};
            alpha = share_root_moves<Us>(node, table, i + 1, searched);
            if (alpha >= beta) return alpha;
            break;
        }
    }

    if (searched == 0 && !root_in_check) {
        tt_store_upper(0, ANY_DEPTH);
        tt_store_lower(0, 0, ANY_DEPTH);
        pv_store(0, 0, ANY_DEPTH, 0, 0);
        return 0;
    }
    tt_store_upper(alpha, depth);
    if (alpha > alpha0) {
        const Move best = root.best_move;
        tt_store_lower(best, alpha, depth);
        pv_store(best, alpha, depth, others_bound, best == first ? others_depth : 0);
    }
    return alpha;
}

template int root_move_is_legal<White>(Move);
template int root_move_is_legal<Black>(Move);
template void build_root_moves<White>();
template void build_root_moves<Black>();
template int root_search<White>(int, int, int);
template int root_search<Black>(int, int, int);
