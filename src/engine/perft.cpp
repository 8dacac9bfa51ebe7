#include "engine/perft.h"

#include <cinttypes>
#include <cstring>

#include "board/board.h"
#include "board/make_move.h"
#include "engine/position_command.h"
#include "engine/uci.h"
#include "eval/evaluate.h"
#include "movegen/legal_moves.h"
#include "platform/output.h"
#include "root/time_control.h"

namespace {

constexpr int PERFT_MAX_DEPTH = 10;

// The evaluation learns quiet-move gains at every position it sees; perft
// must leave the table as the search last left it.
int16_t saved_gain[16][4096];
uint64_t saved_nodes;

void save_search_state() {
    std::memcpy(saved_gain, gain, sizeof gain);
    saved_nodes = nodes;
}

void restore_search_state() {
    std::memcpy(gain, saved_gain, sizeof gain);
    nodes = saved_nodes;
}

// Set when a "stop" arrives during perft_command: every node returns at
// once and the divide prints only finished moves.
bool perft_stopped;
bool perft_polls;

// Nodes this many plies above the leaves poll the input during
// perft_command: a few thousand positions apart, so a poll is rare.
constexpr int PERFT_POLL_DEPTH = 4;

template <Color Us>
uint64_t perft_node(int depth) {
    constexpr Color Them = opponent(Us);
    uint64_t count = 0;
    if (depth == 1) {
        visit_legal_moves<Us>([&](Move) { ++count; });
        return count;
    }
    if (perft_polls && depth == PERFT_POLL_DEPTH && developer_poll()) perft_stopped = true;
    if (perft_stopped) return 0;
    visit_legal_moves<Us>([&](Move m) {
        if (perft_stopped) return;
        make_move<Us>(m);
        count += perft_node<Them>(depth - 1);
        unmake_move<Us>(m);
    });
    return count;
}

uint64_t perft_any(int depth) {
    if (depth <= 0) return 1;
    return current->turn == White ? perft_node<White>(depth) : perft_node<Black>(depth);
}

// Between root moves, and now and then inside them, the command answers
// commands (developer_poll); a "stop" ends it early with the moves counted
// so far.
template <Color Us>
uint64_t perft_divide(int depth) {
    uint64_t total = 0;
    bool first = true;
    visit_legal_moves<Us>([&](Move m) {
        if (!first && perft_polls && !perft_stopped && developer_poll()) perft_stopped = true;
        first = false;
        if (perft_stopped) return;
        make_move<Us>(m);
        const uint64_t count = perft_any(depth - 1);
        unmake_move<Us>(m);
        if (perft_stopped) return;
        char text[8];
        move_to_text(m, text);
        print_line("%s: %" PRIu64 "\n", text, count);
        total += count;
    });
    return total;
}

}  // namespace

// Counts the leaf positions depth plies below the current position, every
// legal move counted (under-promotions included). The depth is cut so the
// ply stack cannot overflow; the gain table and the node counter are left as
// they were.
uint64_t perft(int depth) {
    if (depth > MAX_PLY - 1 - current_ply()) depth = MAX_PLY - 1 - current_ply();
    save_search_state();
    const uint64_t count = perft_any(depth);
    restore_search_state();
    return count;
}

// Prints "<move>: <count>" for every legal move of the current position, a
// blank line and "Nodes searched: <total>"; depth is brought into 1..10.
// Ended early by "stop", it prints the finished moves and one info string
// with their sum instead: a tool that reads the total never takes a part
// for it.
void perft_command(int depth) {
    if (depth < 1) depth = 1;
    if (depth > PERFT_MAX_DEPTH) depth = PERFT_MAX_DEPTH;
    save_search_state();
    perft_stopped = false;
    perft_polls = poll_input != 0;
    const uint64_t total = current->turn == White ? perft_divide<White>(depth) : perft_divide<Black>(depth);
    const bool stopped = perft_stopped;
    perft_polls = false;
    perft_stopped = false;
    restore_search_state();
    if (stopped) {
        print_line("info string perft stopped: %" PRIu64 " nodes counted\n", total);
        return;
    }
    print_line("\n");
    print_line("Nodes searched: %" PRIu64 "\n", total);
}
