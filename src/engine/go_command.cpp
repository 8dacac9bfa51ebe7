// The go command: its parameters, the limits they give and the driver run.
#include "engine/go_command.h"

#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "engine/output.h"
#include "engine/position_command.h"
#include "engine/text.h"
#include "engine/uci.h"
#include "platform/clock.h"
#include "platform/output.h"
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

// The words that take a number after them.
const char* const NUMBER_WORDS[] = {"wtime", "btime", "winc", "binc", "movestogo", "movetime", "depth", "nodes", "mate"};

bool takes_number(const Tokens& t, int i) {
    for (const char* w : NUMBER_WORDS)
        if (t.equals(i, w)) return true;
    return false;
}

bool is_go_word(const Tokens& t, int i) {
    return takes_number(t, i) || t.equals(i, "searchmoves") || t.equals(i, "infinite") || t.equals(i, "ponder");
}

// What a go line ignored, gathered into the one info string it is answered
// with: "info string go: unknown word movetim ignored; depth ignored: x is
// not a number". A line of many bad words ends the text with " ...".
struct GoNotes {
    char text[512];
    int length;
    bool full;

    void add(const char* part) {
        if (full) return;
        const int room = int(sizeof text) - length;
        const int need = int(std::strlen(part)) + (length ? 2 : 0);
        if (need + 5 > room) {
            std::snprintf(text + length, size_t(room), " ...");
            full = true;
            return;
        }
        length += std::snprintf(text + length, size_t(room), "%s%s", length ? "; " : "", part);
    }
};

// Token i as it may be echoed: printable, at most WORD_ECHO_SIZE - 1 bytes.
constexpr int WORD_ECHO_SIZE = 40;
struct WordEcho {
    char text[WORD_ECHO_SIZE];
    WordEcho(const Tokens& t, int i) { printable_copy(t.start(i), t.length[i], text, WORD_ECHO_SIZE); }
};

// Reads the tokens of a go line in order; later tokens override earlier
// ones, so "depth" after a clock removes the clock and a clock after "depth"
// brings it back. A keyword without a number after it is ignored, and so is
// a word the command does not know; notes names each of them.
void parse_go(const char* line, GoParameters& p, GoNotes& notes) {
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
        const bool numbered = i + 1 < t.count && is_number(t.start(i + 1));
        if (!takes_number(t, i)) {
            // A number after the word goes with it ("movetim 1000").
            char part[3 * WORD_ECHO_SIZE];
            std::snprintf(part, sizeof part, "unknown word %s ignored", WordEcho(t, i).text);
            notes.add(part);
            if (numbered) ++i;
            continue;
        }
        if (!numbered) {
            // The token after the keyword is read as a word of its own
            // unless it is none of the command's words either.
            const bool value = i + 1 < t.count && !is_go_word(t, i + 1);
            char part[3 * WORD_ECHO_SIZE];
            if (value)
                std::snprintf(part, sizeof part, "%s ignored: %s is not a number", WordEcho(t, i).text,
                              WordEcho(t, i + 1).text);
            else
                std::snprintf(part, sizeof part, "%s ignored: no number follows", WordEcho(t, i).text);
            notes.add(part);
            if (value) ++i;
            continue;
        }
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
        } else {   // mate
            mate_limit = v < 1 ? 1 : v;
            max_depth = depth_limit(2 * (long long)mate_limit);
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
    GoNotes notes{};
    parse_go(input_line, p, notes);
    if (notes.length) print_line("info string go: %s\n", notes.text);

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
