// The principal-variation search: full window, exact scores, the PV hash.
#include <cassert>

#include "board/move_tests.h"
#include "engine/front_end.h"
#include "movegen/generators.h"
#include "movegen/picker.h"
#include "search/search_common.h"
#include "search/tt.h"
#include "smp/search_bridge.h"

using namespace search_detail;

namespace {

constexpr int PV_LIST_SIZE = 256;

// What the move loop of a PV node hands over with its remaining moves.
struct PvLoop {
    int alpha, beta, depth;
    int single;    // the single-reply extension
    int late;      // moves since alpha last rose, as the loop counts them
    Move reverse;
};

// The moves after the node's first, shared with the helpers. They are
// listed in the split point of the node's ply as zero-window tests against
// alpha, with the reductions and extensions the loop would give them, and
// searched by everyone as at a zero-window node. A move that beats alpha
// there, whoever found it, is searched again here with the full window, as
// the loop would search it; when that raises alpha, the moves not yet known
// to fail low are listed again against the new alpha (a test against an
// older, lower bound only ever counts as a fail-low). Returns the node's
// alpha, at least beta after a cutoff, and leaves best_move as the loop
// would; count grows by the legal moves.
template <Color Us>
int share_pv_moves(PvLoop& node, const uint16_t* list, const uint8_t* stage, int n, int singular_ext, int& count) {
    constexpr Color Them = opponent(Us);

    // 1. The legal moves in list order, each with its place among the late
    // moves.
    uint16_t moves[PV_LIST_SIZE];
    uint8_t stages[PV_LIST_SIZE];
    int lates[PV_LIST_SIZE];
    int pending = 0;
    for (int i = 0; i < n; ++i) {
        if (!is_legal<Us>(list[i])) continue;
        ++count;
        moves[pending] = list[i];
        stages[pending] = stage[i];
        lates[pending] = ++node.late;
        ++pending;
    }

    for (;;) {
        // 2. The listing against the current alpha. The reverse move is
        // left out for good once alpha is not negative: alpha only rises.
        SplitPoint& sp = open_split_point(node.alpha + 1, node.depth, singular_ext);
        int kept = 0;
        for (int j = 0; j < pending; ++j) {
            const Move m = moves[j];
            if (m == node.reverse && node.alpha >= 0) continue;
            const bool checks = gives_check<Us>(m);
            const int ext = checks ? PV_CHECK_EXTENSION : node.single;
            const int full = node.depth + ext - ONE_PLY;
            int d = full;
            if (stages[j] == STAGE_QUIETS && !checks && lates[j] > LMR_MIN_COUNT && node.depth >= LMR_MIN_DEPTH &&
                ext == 0)
                d = std::max(LMR_MIN_REDUCED_DEPTH, full - floor_log2(lates[j]));
            add_split_move(sp, m, stages[j], d, full, ext);
            moves[kept] = m;
            stages[kept] = stages[j];
            lates[kept] = lates[j];
            ++kept;
        }
        pending = kept;
        if (pending == 0) {
            sp_unlock(sp);   // it never became active
            return node.alpha;
        }
        const SplitResult r = joint_search<Us>(sp, -MATE);
        if (!r.move) return node.alpha;   // every move failed low

        // 3. What stays listed: every move not shown to be at or below
        // alpha, but the one that beat it.
        int full = 0, ext = 0;
        kept = 0;
        for (int j = 0; j < pending; ++j) {
            if (moves[j] == r.move) {
                ext = gives_check<Us>(r.move) ? PV_CHECK_EXTENSION : node.single;
                full = node.depth + ext - ONE_PLY;
                continue;
            }
            if (split_move_failed_low(sp, j)) continue;
            moves[kept] = moves[j];
            stages[kept] = stages[j];
            lates[kept] = lates[j];
            ++kept;
        }

        // 4. The full window for the move that beat alpha.
        make_move<Us>(r.move);
        const int v = -search_pv<Them>(-node.beta, -node.alpha, full, ext_flags(ext));
        unmake_move<Us>(r.move);
        pending = kept;
        if (v > node.alpha) {
            node.alpha = v;
            current->best_move = r.move;
            if (v >= node.beta) {
                tt_store_lower(r.move, v, node.depth);
                return v;
            }
            node.late = 0;
            for (int j = 0; j < pending; ++j) lates[j] = ++node.late;
        }
    }
}

}  // namespace

// Exact value of a principal-variation node, window (alpha, beta). After a
// full search the result is never below alpha; the entry tests, mate,
// stalemate and the PV-hash answer return their own values. Leaves in the
// node's best_move the last move that raised alpha, else the hash move, else 0.
template <Color Us>
int search_pv(int alpha, int beta, int depth, SearchFlags flags) {
    constexpr Color Them = opponent(Us);

    // 1. Quiescence below one ply, then the entry tests.
    if (depth < ONE_PLY) return quiesce<Us>(alpha, beta, QUIESCE_DEPTH, QUIESCE_CHILD_FLAGS);
    const int ply = current_ply();
    if (beta <= ply - MATE || MATE - ply <= alpha) return alpha;
    if (ply > PLY_LIMIT) return static_eval();
    if (is_draw_on_entry()) return 0;
    const int alpha0 = alpha;

    // 2. No best move and no hash move yet.
    current->best_move = 0;
    Move hash_move = 0;
    int hash_score = -MATE;
    int hash_depth = -1;

    // 3. PV hash: copied into the main table, so that zero-window searches
    // see it too, and with the PV Hash option an answer of its own.
    if (PvEntry* pe = pv_probe(current->key)) {
        refresh_generation(pe);
        const PvEntry e = pv_read(pe);
        tt_store_lower(e.move, e.score, e.depth);
        tt_store_upper(e.score, e.depth);
        if (e.depth >= depth && pv_hash_option) {
            if (e.move) current->best_move = e.move;
            return e.score;
        }
        if (e.move) {
            hash_move = e.move;
            current->best_move = e.move;
            hash_score = e.score;
            hash_depth = e.depth;
        }
    }

    // 4. Main hash: a deeper lower bound's move; a PV node never returns here.
    if (TtEntry* te = tt_probe(current->key)) {
        refresh_generation(te);
        const TtEntry e = tt_read(te);
        if (e.move && e.lower_depth > hash_depth) {
            hash_move = e.move;
            current->best_move = e.move;
            hash_depth = e.lower_depth;
            if (e.lower_depth != 0) hash_score = e.lower_score;
        }
    }

    // 5. Evaluation: the picker and the legality filter need the node's
    // attack sets.
    evaluate_position();

    // 6. Internal iterative deepening, unless the hash move is fresh and good.
    if (depth >= PV_IID_MIN_DEPTH) {
        int iid_depth = 0;
        if (hash_move == 0)
            iid_depth = depth - ONE_PLY;
        else if (hash_score < alpha || hash_depth < depth - HASH_DEPTH_SLACK)
            iid_depth = depth - PV_IID_REDUCTION;
        if (iid_depth) {
            hash_score = search_pv<Us>(alpha, beta, iid_depth, 0);
            hash_depth = iid_depth;
            if (current->best_move) hash_move = Move(current->best_move);
        }
    }

    // 7. Picker set-up; in check, no evasion is mate.
    const bool check = in_check<Us>();
    int single = 0;
    if (check) {
        current->capture_targets = ALL_SQUARES;
        const int mated = ply - MATE;
        alpha = std::max(alpha, mated);
        const PickEntry* end = collect_evasions<Us>(current->moves);
        if (end == current->moves) return mated;
        if (end - current->moves == 1) single = SINGLE_REPLY_EXTENSION;
        current->pick_stage = STAGE_EVASIONS;
    } else {
        current->pick_stage = STAGE_CAPTURES;
        current->pick_flags = 0;
    }

    // 8. The whole list at once, each move with the stage that produced it:
    // the singular test reuses this node's own move list.
    uint16_t list[PV_LIST_SIZE];
    uint8_t stage[PV_LIST_SIZE];
    int n = 0;
    for (Move m; n < PV_LIST_SIZE && (m = next_move<Us>()) != 0; ++n) {
        list[n] = uint16_t(m);
        stage[n] = current->pick_stage;
    }
    assert(n < PV_LIST_SIZE);   // the record's list and two killers always fit
    for (int i = 0; i < n; ++i) {
        if (list[i] != hash_move) continue;
        const uint8_t s = stage[i];
        for (int j = i; j > 0; --j) {
            list[j] = list[j - 1];
            stage[j] = stage[j - 1];
        }
        list[0] = uint16_t(hash_move);
        stage[0] = s;
        break;
    }

    // 9. The moves in list order.
    // The reverse move is skipped while the running alpha is not negative.
    const Move reverse = reverse_move(true);
    int count = 0;
    int late = 0;
    int others_bound = 0;
    int others_depth = 0;
    int singular_ext = 0;
    for (int i = 0; i < n; ++i) {
        const Move m = list[i];
        if (!is_legal<Us>(m)) continue;
        ++count;
        if (m != hash_move) ++late;
        if (m == reverse && alpha >= 0) continue;
        const bool checks = gives_check<Us>(m);
        int ext = checks ? PV_CHECK_EXTENSION : single;
        const int plain_ext = ext;

        // Singular test of the hash move: the others searched against a
        // lowered bound at a reduced depth.
        if (m == hash_move && depth >= PV_SINGULAR_MIN_DEPTH) {
            const int maxext = max_extension(flags);
            const int vd = singular_verify_depth(depth);
            if (ext < maxext && hash_score > alpha && hash_depth >= vd) {
                const int e1 = first_extension(flags);
                bool failed_low = true;   // an extension of e1 already counts as failed low
                if (ext < e1) {
                    const int m1 = hash_score - std::min(depth / 2, SINGULAR_MARGIN_CAP);
                    const int g = check ? search_excluded_evasions<Us>(m1, vd, hash_move)
                                        : search_excluded<Us>(m1, vd, hash_move);
                    if (g >= m1) {
                        failed_low = false;
                    } else {
                        ext = std::max(ext, e1);
                        others_depth = vd;
                        others_bound = m1 - 1;
                    }
                }
                if (failed_low) {
                    const int m2 = hash_score - std::min(depth, SINGULAR_WIDE_MARGIN_CAP);
                    const int g2 = check ? search_excluded_evasions<Us>(m2, vd, hash_move)
                                         : search_excluded<Us>(m2, vd, hash_move);
                    if (g2 < m2) {
                        ext = std::max(ext, maxext);
                        others_depth = vd;
                        others_bound = m2 - 1;
                    }
                }
            }
        }

        if (ext > plain_ext) singular_ext = ext;

        // Late quiet moves of the quiet stage are reduced.
        const int full = depth + ext - ONE_PLY;
        int d = full;
        if (stage[i] == STAGE_QUIETS && !checks && late > LMR_MIN_COUNT && depth >= LMR_MIN_DEPTH && ext == 0)
            d = std::max(LMR_MIN_REDUCED_DEPTH, full - floor_log2(late));

        int v;
        make_move<Us>(m);
        if (d < ONE_PLY || m == hash_move) {
            v = -search_pv<Them>(-beta, -alpha, d, ext_flags(ext));
        } else {
            v = -search_zw<Them>(-alpha, d, ext_flags(ext) | CHILD_FLAGS);
            if (v > alpha && d >= ONE_PLY) v = -search_pv<Them>(-beta, -alpha, full, ext_flags(ext));
        }
        unmake_move<Us>(m);

        if (v > alpha) {
            alpha = v;
            current->best_move = m;
            late = 0;
            if (v >= beta) {
                tt_store_lower(m, v, depth);
                return v;
            }
        }

        // With other processes to help, a deep node shares the moves after
        // its first.
        if (depth >= PV_SPLIT_MIN_DEPTH && process_count >= 2 && i + 1 < n) {
            PvLoop node{alpha, beta, depth, single, late, reverse};
            alpha = share_pv_moves<Us>(node, list + i + 1, stage + i + 1, n - i - 1, singular_ext, count);
            if (alpha >= beta) return alpha;
            break;
        }
    }

    // 10. Stalemate: a draw at any depth, in both tables.
    if (count == 0 && !check) {
        tt_store_upper(0, ANY_DEPTH);
        tt_store_lower(0, 0, ANY_DEPTH);
        pv_store(0, 0, ANY_DEPTH, 0, 0);
        return 0;
    }

    // 11. The result: an upper bound in the main table; when alpha rose, also
    // a lower bound with its move there and the exact score in the PV table.
    tt_store_upper(alpha, depth);
    if (alpha > alpha0) {
        const Move bm = Move(current->best_move);
        tt_store_lower(bm, alpha, depth);
        pv_store(bm, alpha, depth, others_bound, bm == hash_move ? others_depth : 0);
    }
    return alpha;
}

template int search_pv<White>(int, int, int, SearchFlags);
template int search_pv<Black>(int, int, int, SearchFlags);
