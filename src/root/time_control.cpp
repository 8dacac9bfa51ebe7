// Search limits, the clock decisions of the driver and the input poll that
// keeps the engine responsive while it searches.
#include "root/time_control.h"

#include <climits>

#include "engine/front_end.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/output.h"
#include "platform/process_state.h"
#include "root/root_constants.h"
#include "search/abort.h"
#include "search/search.h"
#include "smp/children.h"
#include "smp/shared_area.h"

int search_running;
int infinite = 1;
int hard_limit;
int soft_limit;
int max_depth = NO_DEPTH;
int movetime_mode;
int mate_limit;
int bestmove_owed;
uint64_t start_tick;
uint64_t last_report_tick;
int cpu_time_clock = CPU_TIME_UNSET;
int cpu_time_increment = CPU_TIME_UNSET;
int score_dropped;
int failed_low;
int best_changed;
int first_move_held;
int singular_level;
int poll_input = POLL_COMMANDS;

uint32_t search_moves[MAX_SEARCH_MOVES];
int search_move_count;
int search_moves_active;

namespace {

// The clock of a GUI can hold any 32-bit value, so products are formed in
// 64 bits and only the final limits are brought back into range.
int to_limit(int64_t v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

// A time less the Move Overhead, the delay of the GUI's line that the move
// spends before it reaches the clock: never below MIN_SEARCH_TIME, and
// never above the time itself. Without an overhead the time as it is.
int64_t after_overhead(int64_t ms) {
    const int64_t left = ms - move_overhead_option;
    const int64_t floor = ms < MIN_SEARCH_TIME ? ms : MIN_SEARCH_TIME;
    return left > floor ? left : floor;
}

}  // namespace

// Turns the side to move's clock into hard_limit and soft_limit, after the
// Move Overhead is taken from the clock (or the move time). The first call
// after a reset also seeds the engine-kept clock of the CPUTime mode.
void allocate_time(int time, int inc, int movestogo, int movetime) {
    if (cpu_time_clock == CPU_TIME_UNSET) {
        cpu_time_clock = time / CPU_TIME_SEED_DIVISOR;
        cpu_time_increment = inc / CPU_TIME_SEED_DIVISOR;
    }
    int64_t t = time, i = inc;
    if (cpu_time_option == 1) {
        t = cpu_time_clock;
        i = cpu_time_increment;
    }
    t = after_overhead(t);

    int64_t mtg = movestogo != 0 ? (movestogo - 1 > 1 ? int64_t(movestogo) - 1 : 1) : MAX_MOVES_TO_GO;
    if (mtg > MAX_MOVES_TO_GO) mtg = MAX_MOVES_TO_GO;

    // Keep a reserve of half the clock, at most a second.
    const int64_t reserve = t / 2 < CLOCK_RESERVE_MAX ? t / 2 : CLOCK_RESERVE_MAX;
    t = t - reserve > 0 ? t - reserve : 0;

    hard_limit = to_limit(t / HARD_LIMIT_DIVISOR);
    int64_t soft = (t + mtg * i) / mtg;
    if (soft > t) soft = t;
    if (ponder_option == 1) soft = soft * PONDER_SOFT_PERCENT / 100;
    soft_limit = to_limit(soft);

    // With a fixed move time only the hard limit may end the search.
    if (movetime_mode == 1) {
        const int64_t m = after_overhead(movetime);
        hard_limit = to_limit(m);
        soft_limit = to_limit(m * MOVETIME_SOFT_FACTOR);
    }
}

// The stop decision, inside the tree (hard limit only) or between
// iterations, where the flags of the last iteration shorten or stretch the
// time the move may take. Returns 1 when the search must end.
int time_is_up(int64_t elapsed, int in_tree) {
    if (infinite == 1) return 0;
    if (elapsed > hard_limit) return 1;
    if (in_tree == 1) return 0;
    if (ITERATION_HARD_DIVISOR * elapsed > hard_limit && movetime_mode == 0) return 1;
    if (score_dropped) return 0;
    const int64_t soft = soft_limit;
    if (elapsed > soft) return 1;
    if (best_changed || failed_low) return 0;
    if (100 * elapsed > STABLE_TIME_PERCENT * soft) return 1;
    if (first_move_held == 0) return 0;
    if (100 * elapsed > HELD_TIME_PERCENT * soft) return 1;
    if (singular_level < 1) return 0;
    if (100 * elapsed > SINGULAR_TIME_PERCENT * soft) return 1;
    if (singular_level < 2) return 0;
    return 100 * elapsed > WIDE_SINGULAR_TIME_PERCENT * soft ? 1 : 0;
}

// Executes every command line that has arrived, prints the pending currmove
// report now and then, and ends the search when a command, the clock or the
// node limit asks for it. Returns only when the search may go on.
void check_input(int in_tree) {
    if (stop_requested == 1) abort_search();

    if (poll_input == POLL_DEVELOPER) {
        if (developer_poll()) abort_search();
    } else if (poll_input) {
        for (InputState s; (s = command_state()) != INPUT_NONE;) {
            if (s == INPUT_ENDED) {
                // Nobody can send "stop" any more: a search without a
                // limit ends now, one with a limit runs to it, unless
                // nobody can read its answer either (the GUI has gone).
                if (output_closed()) engine_exit(0);
                if (search_is_unlimited()) abort_search();
                break;
            }
            uci_loop();
            if (stop_requested == 1) abort_search();
        }
    }

    const uint64_t tick = tick_ms();
    const int64_t elapsed = int64_t(tick - start_tick);
    if (verbose == 1 && elapsed > CURRMOVE_REPORT_AFTER && tick - last_report_tick > CURRMOVE_REPORT_INTERVAL) {
        last_report_tick = tick;
        if (pending_report[0]) {
            print_line("%s", pending_report);
            pending_report[0] = 0;
        }
    }

    if (process_count > 1) check_children();
    if (node_limit && total_node_count() >= node_limit) abort_search();
    if (time_is_up(elapsed, in_tree)) abort_search();
}

int search_is_unlimited() { return infinite == 1 && max_depth >= NO_DEPTH; }
