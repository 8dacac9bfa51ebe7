// Small helpers the node searches share: the entry tests, the reverse-move
// rule, the quiet-move test, the gain lookup and the pawn tests near
// promotion. Private to src/search.
#pragma once

#include <algorithm>

#include "board/board.h"
#include "board/make_move.h"
#include "board/move_tests.h"
#include "board/tables.h"
#include "eval/evaluate.h"
#include "movegen/history.h"
#include "movegen/picker.h"
#include "search/search.h"
#include "search/search_constants.h"

namespace search_detail {

// Static evaluation of the current record, from the side to move's view.
inline int static_eval() {
    evaluate_position();
    return current->eval;
}

// A move is quiet when it lands on an empty square and is neither en passant
// nor a promotion; castling counts as quiet.
inline bool is_quiet(Move m) {
    return pos.board[move_to(m)] == EMPTY && !is_ep_or_promotion(m);
}

// Learned evaluation gain of a quiet move of the piece on its from-square
// (the gain table is indexed by the move's from- and to-square bits).
inline int gain_of(Move m) {
    return gain[pos.board[move_from(m)]][m & 0xfff];
}

inline int floor_log2(int n) { return 31 - __builtin_clz(unsigned(n)); }

// Squares attacked by side C in the evaluated current record.
template <Color C>
inline Bitboard attacks_by() {
    return C == White ? current->white_attacks : current->black_attacks;
}

// Pieces standing alone between an enemy slider and the king of side C.
template <Color C>
inline Bitboard king_blockers() {
    return C == White ? current->white_king_blockers : current->black_king_blockers;
}

// The opponent's pawns one step from promotion.
template <Color Us>
inline Bitboard their_seventh_rank_pawns() {
    constexpr Color Them = opponent(Us);
    constexpr Bitboard Seventh = Them == White ? rank_mask(6) : rank_mask(1);
    return pos.bb[PAWN + Them] & Seventh;
}

// The opponent has a pawn on its seventh rank that can step forward.
template <Color Us>
inline bool their_pawn_may_promote() {
    constexpr Color Them = opponent(Us);
    const Bitboard p = their_seventh_rank_pawns<Us>();
    const Bitboard ahead = Them == White ? p << 8 : p >> 8;
    return (ahead & ~occupancy()) != 0;
}

// The move that takes back the side to move's own previous move, or 0. It
// only hands the opponent a repetition, so it is not searched when the node's
// lower window bound is not negative (window_ok). The root record has no
// predecessor and therefore no such move.
inline Move reverse_move(bool window_ok) {
    if (!window_ok || current == ply_stack || current->fifty < 2) return 0;
    const Move p = (current - 1)->move;
    if (p == 0 || move_flag(p) != 0 || pos.board[move_from(p)] != EMPTY) return 0;
    return make_move_value(move_to(p), move_from(p));
}

// Draw tests every search runs on entry: the fifty-move rule and repetition.
inline bool is_draw_on_entry() {
    return current->fifty > 100 || is_repetition();
}

// Entry tests of the zero-window searches after the depth test: the node
// ends with *score when they decide it. The draw and mate-distance tests run
// only with SF_DRAW_TESTS; past the ply guard the node always ends with its
// static evaluation.
inline bool zw_entry_ends(int beta, SearchFlags flags, int* score) {
    const int ply = current_ply();
    if (flags & SF_DRAW_TESTS) {
        if (beta <= ply - MATE) { *score = beta; return true; }
        if (MATE - ply < beta) { *score = beta - 1; return true; }
        if (ply > PLY_LIMIT) { *score = static_eval(); return true; }
        if (is_draw_on_entry()) { *score = 0; return true; }
    }
    if (ply >= PLY_GUARD) { *score = static_eval(); return true; }
    return false;
}

// Adds one try (and a cutoff when cutoff is set) to the history of move m,
// for the piece on its from-square.
inline void count_history(Move m, bool cutoff) {
    history_count(history[pos.board[move_from(m)]][move_to(m)], cutoff);
}

// Capture-target ladder: each threshold eval + margin that is not above
// alpha removes the next class of opponent pieces from capture_targets, so
// that hopeless captures are never generated. Returns the threshold of the
// last step taken, or best when none was.
template <Color Us>
inline int capture_ladder(int eval, int alpha, int best) {
    constexpr Color Them = opponent(Us);
    const Bitboard classes[4] = {
        pos.bb[PAWN + Them],
        pos.bb[KNIGHT + Them] | pos.bb[BISHOP_LIGHT + Them] | pos.bb[BISHOP_DARK + Them],
        pos.bb[ROOK + Them],
        pos.bb[QUEEN + Them],
    };
    for (int i = 0; i < 4; ++i) {
        const int t = eval + CAPTURE_LADDER_MARGIN[i];
        if (t > alpha) break;
        current->capture_targets &= ~classes[i];
        best = t;
    }
    return best;
}

// Searches move m of a zero-window node at depth d and, when that reduced
// search reaches beta, again at full depth. child_bit is the node's child
// bit; the first child receives it inverted. Returns the node's view.
template <Color Us>
inline int search_move_zw(Move m, int beta, int d, int full, int ext, SearchFlags child_bit) {
    constexpr Color Them = opponent(Us);
    make_move<Us>(m);
    int v = -search_zw<Them>(1 - beta, d, (ext_flags(ext) | CHILD_FLAGS) | (child_bit ^ SF_SKIP_NULL));
    if (v >= beta && d < full) v = -search_zw<Them>(1 - beta, full, ext_flags(ext) | RESEARCH_FLAGS);
    unmake_move<Us>(m);
    return v;
}

// Extension limits of the singular test, from the extension the move into
// the node received: stacked extensions are granted less and less.
inline int max_extension(SearchFlags flags) {
    const int e = flags_ext(flags);
    return e == 0 ? MAX_EXTENSION : e == 1 ? MAX_EXTENSION_AFTER_ONE : MAX_EXTENSION_AFTER_MORE;
}
inline int first_extension(SearchFlags flags) {
    return flags_ext(flags) == 0 ? FIRST_EXTENSION : FIRST_EXTENSION_AFTER_ANY;
}

// Late-move pruning: the count of moves after which quiet ones are not searched.
inline int late_move_limit(int depth) { return depth * depth / LMP_DEPTH_DIVISOR + LMP_BASE; }

// Depth of the verification searches of the singular test.
inline int singular_verify_depth(int depth) {
    return depth - std::min(depth / 2, SINGULAR_MAX_VERIFY_REDUCTION);
}

template <Color Us, bool InCheck>
inline int excluded_search(int beta, int depth, Move m) {
    if constexpr (InCheck)
        return search_excluded_evasions<Us>(beta, depth, m);
    else
        return search_excluded<Us>(beta, depth, m);
}

// Singular extension of the hash move of a zero-window node: when its lower
// bound holds at beta and no other move reaches beta lowered by a margin at a
// reduced depth, the hash move is extended (more when a wider margin holds
// too). Returns the extension, at least ext.
template <Color Us, bool InCheck>
inline int zw_singular_extension(Move hash_move, int ext, int beta, int depth, SearchFlags flags,
                                 int low_score, int low_depth) {
    if (depth < SINGULAR_MIN_DEPTH) return ext;
    const int maxext = max_extension(flags);
    if (ext >= maxext) return ext;
    const int vd = singular_verify_depth(depth);
    if (low_score < beta || vd > low_depth) return ext;
    // A move already extended that far counts as having failed low at m1.
    const int e1 = first_extension(flags);
    if (ext < e1) {
        const int m1 = beta - std::min(depth / 2, SINGULAR_MARGIN_CAP);
        if (excluded_search<Us, InCheck>(m1, vd, hash_move) >= m1) return ext;
        ext = e1;
    }
    const int m2 = beta - std::min(depth, SINGULAR_WIDE_MARGIN_CAP);
    if (excluded_search<Us, InCheck>(m2, vd, hash_move) < m2) ext = maxext;
    return ext;
}

// Node futility of the zero-window searches: far below beta the node hands
// out only captures of the opponent's pieces (not even pawns when further
// below) and quiet checks, and best rises to the futility values. Returns
// the node futility value, which the late futility test of quiet moves uses.
template <Color Us>
inline int node_futility(int eval, int depth, int beta, int& best, int& futile) {
    constexpr Color Them = opponent(Us);
    const int nf = eval + NODE_FUTILITY_MARGIN + NODE_FUTILITY_DEPTH_MARGIN * depth +
                   NODE_FUTILITY_DEEP_MARGIN * std::max(0, depth - NODE_FUTILITY_DEEP_FROM);
    if (nf < beta && depth <= FUTILITY_MAX_DEPTH) {
        current->pick_stage = STAGE_FUTILE;
        futile = 1;
        best = std::max(best, nf);
        current->capture_targets = pos.bb[Them];
        const int f2 = eval + PAWN_FUTILITY_DEPTH_MARGIN * depth + PAWN_FUTILITY_MARGIN;
        if (f2 < beta) {
            best = std::max(best, f2);
            current->capture_targets &= ~pos.bb[PAWN + Them];
        }
    }
    return nf;
}

// The pruning tests of a quiet move in search_zw and search_excluded, run
// before the move is made: late moves of the quiet stage (unless they answer
// the threat), moves whose learned gain cannot reach beta, and losing
// exchanges at low depth. Returns true when m is skipped; d receives the
// late-move reduction and best the value a pruned move stands for.
template <Color Us>
inline bool skip_quiet_move(Move m, int ext, int count, int depth, int lmp, int eval, int nf, int beta,
                            Bitboard threat, int full, int& d, int& best) {
    if (!is_quiet(m)) return false;
    if (ext == 0) {
        if (current->pick_stage == STAGE_QUIETS) {
            if (count > lmp && !answers_threat<Us>(m, threat)) {
                current->pick_flags |= PICK_UNSORTED;
                return true;
            }
            if (depth >= LMR_MIN_DEPTH && count > LMR_MIN_COUNT)
                d = std::max(LMR_MIN_REDUCED_DEPTH, full - floor_log2(count));
        }
        const int g = gain_of(m);
        int v = eval + MOVE_FUTILITY_MARGIN + g;
        if (v < beta && depth <= MOVE_FUTILITY_MAX_DEPTH) {
            best = std::max(best, v);
            return true;
        }
        if (count > LATE_FUTILITY_MIN_COUNT) {
            v = g - LATE_FUTILITY_MOVE_COST * count + nf;
            if (v < beta && depth <= FUTILITY_MAX_DEPTH) {
                best = std::max(best, v);
                return true;
            }
        }
    }
    return depth <= SEE_PRUNING_MAX_DEPTH && !see_ok<Us>(m, SEE_PRUNING_THRESHOLD);
}

// The pruning tests of a quiet evasion that gives no check, in the in-check
// zero-window searches: late ones are not searched, hopeless ones near the
// horizon stand for their futility value, the others after the first are
// reduced. Returns true when m is skipped.
inline bool skip_quiet_evasion(Move m, bool checks, int ext, int count, int depth, int lmp, int eval, int beta,
                               int full, int& d, int& best) {
    if (checks || !is_quiet(m)) return false;
    if (count > lmp) return true;
    const int v = eval + MOVE_FUTILITY_MARGIN + gain_of(m);
    if (v < beta && depth <= MOVE_FUTILITY_MAX_DEPTH) {
        best = std::max(best, v);
        return true;
    }
    if (depth >= LMR_MIN_DEPTH && count >= LMR_EVASION_MIN_COUNT && ext == 0)
        d = std::max(LMR_MIN_REDUCED_DEPTH, full - LMR_EVASION_EXTRA - floor_log2(count));
    return false;
}

}  // namespace search_detail
