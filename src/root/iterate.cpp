// The iterative deepening driver: one go command from the root set-up to the
// bestmove line, with the PV-hash instant answer and the aspiration loop.
#include "root/iterate.h"

#include <cmath>
#include <cstring>

#include "board/board.h"
#include "board/move_tests.h"
#include "engine/front_end.h"
#include "eval/evaluate.h"
#include "platform/clock.h"
#include "platform/process_state.h"
#include "root/root_constants.h"
#include "root/root_search.h"
#include "root/time_control.h"
#include "search/abort.h"
#include "search/conventions.h"
#include "search/search.h"
#include "search/search_constants.h"
#include "search/tt.h"
#include "smp/shared_area.h"
#include "smp/smp_stats.h"
#include "smp/split_point.h"

uint32_t root_best_move;
int root_best_score;
int root_best_bound;
int finished_depth;
int settled_seldepth;
uint32_t settled_move;
int previous_score;
int last_depth = NO_DEPTH;
int time_used;

namespace {

int elapsed_since_go() {
    const uint64_t ms = tick_ms() - start_tick;
    return ms > 0x7fffffff ? 0x7fffffff : int(ms);
}

uint64_t search_stat_since;

void end_search() {
    stat_time(T_SEARCH, search_stat_since);
    search_running = 0;
    set_busy(own_slot(), 0);
}

// The search has ended: the process is idle and the report composed; it is
// printed now unless the go waits for "stop" or "ponderhit".
void finish_search(bool waits) {
    end_search();
    compose_best_move();
    if (!waits) report_best_move();
}

// A result the final report may quote as settled.
void settle(int depth_plies) {
    finished_depth = depth_plies;
    settled_move = root_best_move;
    settled_seldepth = iteration_seldepth();
}

// A go without any limit (bare, infinite or ponder) that runs out of depth
// waits for "stop" or "ponderhit", which print the best move.
bool waits_for_stop() { return search_is_unlimited(); }

bool mate_found(int score) {
    return mate_limit > 0 && score > MATE_BOUND && (MATE + 1 - score) / 2 <= mate_limit;
}

// A go whose depth limit was cut to the largest one (63 plies or more) also
// ends once the root score is a mate inside the plies already searched and
// a principal-variation line has shown it (on a pipe those start at 7
// plies). Deeper iterations would only confirm it, and in such positions
// their cost doubles with every ply, so the limit would never be reached.
bool mate_within_horizon(int score, int depth) {
    if (max_depth != LARGEST_DEPTH_LIMIT || (depth < ROOT_LINES_MIN_DEPTH && !input_is_console)) return false;
    const int plies = score > MATE_BOUND ? MATE - score : score < -MATE_BOUND ? MATE + score : MATE;
    return plies <= depth / 2;
}

// One iteration's score through the aspiration window around the last
// iteration's score. A fail high also deepens the re-search by one ply.
template <Color Us>
int aspiration_search(int& depth) {
    int delta = ASPIRATION_WINDOW;
    int alpha = previous_score - ASPIRATION_WINDOW;
    int beta = previous_score + ASPIRATION_WINDOW;
    while (delta < ASPIRATION_MAX_DELTA) {
        const int score = root_search<Us>(alpha, beta, depth);
        if (score <= alpha) {
            alpha -= delta;
            failed_low = 1;
            delta *= 2;
        } else if (score >= beta) {
            beta += delta;
            failed_low = 0;
            delta *= 2;
            first_move_held = 1;
            best_changed = 0;
            singular_level = 1;
            last_depth = depth;
            time_used = elapsed_since_go();
            if (depth + ONE_PLY < max_depth) depth += ONE_PLY;
            check_input(0);
            clear_ply_records();
        } else {
            return score;
        }
    }
    return root_search<Us>(-MATE, MATE, depth);
}

// The PV-hash entry of the root, when it holds the first root move: its
// score starts the iterations, and a search of the position before, deep
// enough and long enough, lets the move be played at once. Returns the start
// depth, or 0 when the move was played.
template <Color Us>
int consult_pv_hash() {
    const uint64_t key = ply_stack[0].key;
    const uint32_t lock = tt_lock(key);
    const Move first = root_moves[0].move;
    const PvEntry* bucket = pv_bucket(key);
    const PvEntry* hit = nullptr;
    for (int i = 0; i < BUCKET_ENTRIES && !hit; ++i)
        if (bucket[i].lock == lock && bucket[i].move == first && is_pseudo_legal<Us>(bucket[i].move))
            hit = bucket + i;
    if (!hit || hit->depth == 0 || multipv != 1) return ONE_PLY;

    const PvEntry e = pv_read(hit);
    const int hash_depth = e.depth;
    const int hash_score = e.score;
    const int others_depth = e.others_depth;
    const int others_bound = e.others_bound;
    root_best_score = hash_score;
    previous_score = hash_score;
    settle(hash_depth / 2);
    int start_depth = ONE_PLY;
    if (pv_hash_option == 1) {
        print_info(hash_depth / 2, -MATE, MATE, hash_score);
        start_depth = (hash_depth + ONE_PLY) & ~1;
    }

    if (hash_depth >= last_depth - INSTANT_DEPTH_SLACK && infinite == 0) {
        // The previous search's time counts in full when it reached this
        // depth, and half for every ply it fell short.
        int64_t invested = time_used;
        if (hash_depth < last_depth)
            invested = int64_t(std::pow(0.5, (last_depth - hash_depth) / 2.0) * double(time_used));
        if (invested < 0) invested = 0;
        int64_t limit = soft_limit;
        const int margin =
            hash_depth / 2 < SINGULAR_MAX_VERIFY_REDUCTION ? hash_depth / 2 : SINGULAR_MAX_VERIFY_REDUCTION;
        if (others_depth >= hash_depth - margin && others_bound < hash_score - INSTANT_SINGULAR_MARGIN)
            limit = others_bound < hash_score - INSTANT_WIDE_SINGULAR_MARGIN
                        ? int64_t(soft_limit) * WIDE_SINGULAR_TIME_PERCENT / 100
                        : int64_t(soft_limit) * SINGULAR_TIME_PERCENT / 100;
        if (invested >= limit) {
            last_depth = NO_DEPTH;
            time_used = 0;
            finish_search(false);
            return 0;
        }
    }
    return start_depth;
}

// Everything of a go that may be abandoned by a jump to abort_context; runs
// inside the frame that saved it.
template <Color Us>
[[gnu::noinline]] void search_root() {
    if (infinite == 0 && root_move_count == 1) {
        last_depth = NO_DEPTH;   // also when the short search below is abandoned
        const int score = root_search<Us>(-MATE, MATE, SINGLE_MOVE_DEPTH);
        print_info(SINGLE_MOVE_SHOWN_PLIES, -MATE, MATE, score);
        settle(SINGLE_MOVE_SHOWN_PLIES);
        finish_search(false);
        return;
    }

    score_dropped = 0;
    previous_score = -MATE;
    const int start_depth = consult_pv_hash<Us>();
    if (start_depth == 0) return;

    for (int depth = start_depth; depth < max_depth; depth += ONE_PLY) {
        clear_ply_records();
        begin_seldepth_iteration();
        failed_low = 0;
        first_move_held = 1;
        best_changed = 0;
        singular_level = 0;

        int score;
        if (multipv > 1)
            score = multipv_root_search<Us>(depth);
        else if (depth / 2 < ASPIRATION_MIN_PLIES)
            score = root_search<Us>(-MATE, MATE, depth);
        else
            score = aspiration_search<Us>(depth);

        last_depth = depth;
        settle(depth / 2);
        score_dropped = score < previous_score - SCORE_DROP_MARGIN;
        previous_score = score;
        time_used = elapsed_since_go();
        check_input(0);
        if (mate_found(score) || mate_within_horizon(score, depth)) break;
    }

    finish_search(waits_for_stop());
}

}  // namespace

// Runs one go command to its end for Us to move: expects the limits set and
// search_running 1; leaves the root record current, search_running 0 and
// this process idle, and has printed the bestmove unless the go waits for
// "stop" or "ponderhit".
template <Color Us>
void iterate() {
    search_stat_since = stat_clock();
    ++tt_generation;
    hash_tables_written = true;
    flushed_nodes = 0;
    polled_nodes = 0;
    nodes = 0;
    if (is_main) reset_total_nodes();
    if (current != ply_stack) ply_stack[0] = *current;
    current = ply_stack;
    begin_seldepth_iteration();
    evaluate_position();
    snapshot_position(&own_slot().split_points[0].position);
    build_root_moves<Us>();
    if (multipv > 1) {
        std::memset(multipv_lines, 0, sizeof multipv_lines);
        for (int i = 0; i < root_move_count && i < MAX_MULTIPV_LINES - 1; ++i)
            multipv_lines[i] = {uint16_t(root_moves[i].move), 0};
    }

    root_best_move = root_moves[0].move;
    root_best_score = NO_SCORE;
    root_best_bound = 0;
    finished_depth = 0;
    settled_move = 0;
    settled_seldepth = 0;
    if (!root_best_move) {
        // No legal move: "bestmove (none)", at once unless the go waits.
        finish_search(waits_for_stop());
        return;
    }

    if (_setjmp(abort_context) != 0) {
        current = ply_stack;
        restore_position(&own_slot().split_points[0].position, 0);
        stop_split_points(0);
        finish_search(false);
        return;
    }
    search_root<Us>();
}

// iterate for the side to move of the current record.
void iterate_any() {
    if (current->turn == White)
        iterate<White>();
    else
        iterate<Black>();
}

template void iterate<White>();
template void iterate<Black>();
