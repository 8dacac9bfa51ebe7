// The go command: its parameters, the limits they give and the driver run.
#include "engine/go_command.h"

#include <cstring>

#include "board/board.h"
#include "engine/output.h"
#include "engine/position_command.h"
#include "engine/text.h"
#include "engine/uci.h"
#include "platform/clock.h"
#include "root/iterate.h"
#include "root/time_control.h"
#include "search/abort.h"
#include "search/search.h"
#include "smp/children.h"
#include "smp/hash_tables.h"
#include "smp/shared_area.h"

namespace {

constexpr int MAX_GO_DEPTH = 63;   // plies; deeper limits behave the same

// A depth limit in plies as max_depth: the iterations run up to 2 * plies
// half-plies. The largest limit stays below NO_DEPTH, which would mean none.
int depth_limit(long long plies) {
    if (plies < 1) plies = 1;
    if (plies > MAX_GO_DEPTH) plies = MAX_GO_DEPTH;
    const int limit = int(2 * plies + 2);
    return limit < NO_DEPTH ? limit : LARGEST_DEPTH_LIMIT;
}

bool is_number(const char* text) {
    if (*text == '-' || *text == '+') ++text;
    return *text >= '0' && *text <= '9';
}

struct GoParameters {
    int wtime, btime, winc, binc, movestogo, movetime;
    bool ponder;
};

// Reads the tokens of a go line in order; later tokens override earlier
// ones, so "depth" after a clock removes the clock and a clock after "depth"
// brings it back. A keyword without a number after it is ignored.
void parse_go(const char* line, GoParameters& p) {
    Tokens t(line);
    bool list_started = false;
    for (int i = 1; i < t.count; ++i) {
        if (t.equals(i, "searchmoves")) {
            if (!list_started) search_move_count = 0;
            list_started = true;
            search_moves_active = 1;
            while (i + 1 < t.count && is_move_syntax(t.start(i + 1), t.length[i + 1])) {
                ++i;
                char text[6] = {};
                std::memcpy(text, t.start(i), size_t(t.length[i]));
                if (search_move_count < MAX_SEARCH_MOVES) search_moves[search_move_count++] = text_to_move(text);
            }
            continue;
        }
        if (t.equals(i, "infinite")) {
            infinite = 1;
            continue;
        }
        if (t.equals(i, "ponder")) {
            p.ponder = true;
            continue;
        }
        if (i + 1 >= t.count || !is_number(t.start(i + 1))) continue;
        const long long n = parse_decimal(t.start(i + 1));
        const int v = clamp_to_int(n);
        if (t.equals(i, "wtime")) {
            p.wtime = v;
            infinite = 0;
        } else if (t.equals(i, "btime")) {
            p.btime = v;
            infinite = 0;
        } else if (t.equals(i, "winc")) {
            p.winc = v;
            infinite = 0;
        } else if (t.equals(i, "binc")) {
            p.binc = v;
            infinite = 0;
        } else if (t.equals(i, "movestogo")) {
            p.movestogo = v;
            infinite = 0;
        } else if (t.equals(i, "movetime")) {
            p.movetime = v;
            infinite = 0;
            movetime_mode = 1;
        } else if (t.equals(i, "depth")) {
            max_depth = depth_limit(n);
            infinite = 1;
        } else if (t.equals(i, "nodes")) {
            node_limit = uint64_t(v < 1 ? 1 : v);
            if (max_depth > LARGEST_DEPTH_LIMIT) max_depth = LARGEST_DEPTH_LIMIT;
        } else if (t.equals(i, "mate")) {
            mate_limit = v < 1 ? 1 : v;
            max_depth = depth_limit(2 * (long long)mate_limit);
        } else {
            continue;
        }
        ++i;
    }
}

}  // namespace

// Runs "go ..." from input_line: sets the limits, allocates the side to
// move's time and runs the driver to its end. A reset or an option change
// asked for during the search follows once the driver has returned.
void go_command() {
    // A search that ended by itself still owes its bestmove: it comes first.
    report_best_move();
    check_hash_tables();
    await_children();
    launch_children();
    max_depth = NO_DEPTH;
    infinite = 1;
    movetime_mode = 0;
    search_moves_active = 0;
    search_move_count = 0;
    soft_limit = 0;
    hard_limit = 0;
    stop_requested = 0;
    node_limit = 0;
    mate_limit = 0;
    GoParameters p{};
    parse_go(input_line, p);

    if (p.ponder) infinite = 1;
    if (current->turn == Black)
        allocate_time(p.btime, p.binc, p.movestogo, p.movetime);
    else
        allocate_time(p.wtime, p.winc, p.movestogo, p.movetime);

    const uint64_t tick = tick_ms();
    search_running = 1;
    start_tick = tick;
    last_report_tick = tick;
    set_busy(own_slot(), 1);
    if (infinite == 0) multipv = 1;
    bestmove_owed = 1;

    iterate_any();
    run_pending_changes();
}
