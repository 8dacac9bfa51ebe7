// The bench: a fixed-depth search of a built-in set of positions. Its node
// count is the search's signature, the same on every run of a build.
#include "engine/bench.h"

#include "board/board.h"
#include "board/fen.h"
#include "engine/position_command.h"
#include "engine/uci.h"
#include "platform/clock.h"
#include "platform/output.h"
#include "platform/process_state.h"
#include "root/iterate.h"
#include "root/time_control.h"
#include "search/abort.h"
#include "search/search.h"
#include "search/tt.h"
#include "smp/children.h"
#include "smp/hash_tables.h"
#include "smp/shared_area.h"

namespace {

constexpr int BENCH_DEFAULT_DEPTH = 10;   // plies
constexpr int BENCH_HASH_ENTRIES = 16 * 65536;   // 16 MB

// Openings, middlegames, endgames and a few tactical positions.
const char* const BENCH_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6",
    "rnbqk2r/ppp1bppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR w KQkq - 2 5",
    "r1bqk2r/1pppbppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQ1RK1 w kq - 4 6",
    "rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP3PPP/R1BQKB1R w KQ - 1 6",
    "rnbqk1nr/ppp2ppp/4p3/3p4/1b1PP3/2N5/PPP2PPP/R1BQKBNR w KQkq - 2 4",
    "rn1qkbnr/pp2pppp/2p5/3pPb2/3P4/8/PPP2PPP/RNBQKBNR w KQkq - 1 4",
    "rnbqkb1r/ppp2ppp/8/3np3/8/2N3P1/PP1PPP1P/R1BQKBNR w KQkq - 0 5",
    "r1bqkbnr/pp1ppppp/2n5/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/pp3ppp/4pn2/2pp4/2PP4/2N1P3/PP3PPP/R1BQKBNR w KQkq - 0 5",
    "r2q1rk1/pp1nbppp/2p1pn2/3p4/2PP1B2/2N1PN2/PPQ2PPP/R3KB1R w KQ - 0 9",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB1QBPPP/2RR2K1 w - - 0 12",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP1QPPP/R4RK1 w - - 0 12",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "3r1rk1/p1q2ppp/1pn1pn2/2b5/2P5/P1N1PN2/1BQ1BPPP/3R1RK1 b - - 0 15",
    "r1bqr1k1/pp3pbp/2np1np1/2p1p3/2P1P3/2NP1NP1/PP3PBP/R1BQR1K1 w - - 0 10",
    "2r2rk1/pp1bqppp/2n1pn2/3p4/3P4/2PBPN2/P1Q2PPP/R1B2RK1 w - - 0 13",
    "r2qr1k1/1b1nbppp/p2ppn2/1p6/3NP3/P1N1BP2/1PPQB1PP/R4RK1 w - - 0 13",
    "r3k2r/pbpnqppp/1p2pn2/3p4/1bPP4/2NBPN2/PPQ2PPP/R1B1K2R w KQkq - 4 9",
    "2kr3r/ppp2ppp/2n1bn2/2b1p3/4P3/2NP1N2/PPP1BPPP/R1B2RK1 b - - 3 9",
    "r4rk1/pp2ppbp/2np1np1/q7/2PNP1b1/2N1BP2/PP1Q2PP/R3KB1R w KQ - 1 11",
    "1r3rk1/5ppp/p1n1p3/1pq5/4P3/P1N2Q2/1PP3PP/3R1R1K b - - 0 20",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/1p3k2/p1p5/P1P3K1/1P6/8/8 w - - 0 1",
    "8/5pk1/6p1/8/4R3/6P1/5PK1/1r6 w - - 0 1",
    "4k3/8/4K3/4P3/8/8/8/8 w - - 0 1",
    "8/8/8/3k4/8/8/3K4/3R4 w - - 0 1",
    "6k1/5ppp/8/8/8/8/1B3PPP/6K1 w - - 0 1",
    "8/3k4/8/2n5/8/8/3KB3/8 w - - 0 1",
    "8/p7/8/1P6/K1k3p1/6P1/7P/8 w - - 0 1",
    "2k5/8/1pP1K3/1P6/8/8/8/8 w - - 0 1",
    "8/4kp2/6p1/3P3p/5P1P/6P1/4K3/8 b - - 0 40",
    "3r2k1/5pp1/7p/8/8/1P4P1/P4P1P/2R3K1 w - - 0 30",
    "6k1/6p1/6Kp/8/8/8/8/1R6 w - - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 0 7",
    "r2q1rk1/ppp2ppp/2n5/3np1N1/2B5/8/PPPP1PPP/RNBQR1K1 w - - 0 9",
    "r1b2rk1/pp1p1ppp/1qn1pn2/8/1bPN4/2N1B3/PP2BPPP/R2QK2R w KQ - 5 9",
    "4r1k1/pp3ppp/2p5/3q4/3P4/1Q3N2/PP3PPP/4R1K1 w - - 0 22",
    "2r3k1/1q3ppp/p3p3/1p1nP3/3P4/P2B1Q2/1P3PPP/2R3K1 w - - 0 25",
};
constexpr int BENCH_COUNT = int(sizeof BENCH_POSITIONS / sizeof BENCH_POSITIONS[0]);

// Limits of a "go depth" without any clock, and the process marked busy.
void start_search(int depth) {
    max_depth = 2 * depth + 2 < NO_DEPTH ? 2 * depth + 2 : LARGEST_DEPTH_LIMIT;
    infinite = 1;
    movetime_mode = 0;
    search_moves_active = 0;
    search_move_count = 0;
    hard_limit = soft_limit = 0;
    stop_requested = 0;
    node_limit = 0;
    mate_limit = 0;
    const uint64_t tick = tick_ms();
    search_running = 1;
    start_tick = tick;
    last_report_tick = tick;
    set_busy(own_slot(), 1);
}

}  // namespace

// Searches every built-in position to depth plies (0 = the default) in a
// fresh game with a 16 MB main hash, in one process, without polling
// standard input inside the searches, and prints one line per position and
// the totals, the nodes-per-second line last. The user's hash size and
// settings are restored afterwards, with a fresh game; a bestmove still
// owed by the user's last search stays owed.
void bench(int depth, bool in_session) {
    if (depth <= 0) depth = BENCH_DEFAULT_DEPTH;
    if (depth > 63) depth = 63;

    const int user_hash = hash_entries;
    const int user_multipv = multipv, user_pv_hash = pv_hash_option, user_verbose = verbose;
    const int user_poll = poll_input, user_processes = process_count, user_owed = bestmove_owed;
    bestmove_owed = 0;
    // The children share the user's table; they end before it is replaced
    // and start again on it afterwards.
    stop_children();
    hash_entries = BENCH_HASH_ENTRIES;
    hash_mask = hash_entries - BUCKET_ENTRIES;
    map_hash_tables();
    // One process whatever Threads says, so that the count is the same on
    // every machine.
    process_count = 1;

    uint64_t total = 0;
    int searched = 0;
    bool stopped = false;
    const uint64_t begin = tick_ms();
    // In a session the searches poll the input as a developer command does;
    // that changes no node count unless a "stop" ends the bench early.
    poll_input = in_session ? POLL_DEVELOPER : 0;
    for (int i = 0; i < BENCH_COUNT; ++i) {
        reset_engine(1);
        multipv = 1;
        pv_hash_option = 1;
        verbose = 0;
        char setup[FEN_SETUP_SIZE];
        const char* fen = BENCH_POSITIONS[i];
        if (check_fen(fen, int(__builtin_strlen(fen)), setup)) continue;
        parse_fen(setup);
        start_search(depth);
        iterate_any();
        if (stop_requested) {
            stopped = true;
            break;
        }
        ++searched;
        total += total_node_count();
        print_line("Position %d/%d: %s nodes %llu\n", i + 1, BENCH_COUNT, fen,
                   (unsigned long long)total_node_count());
    }
    const uint64_t elapsed = tick_ms() - begin;

    hash_entries = user_hash;
    hash_mask = hash_entries - BUCKET_ENTRIES;
    map_hash_tables();
    reset_engine(1);
    multipv = user_multipv;
    pv_hash_option = user_pv_hash;
    verbose = user_verbose;
    poll_input = user_poll;
    process_count = user_processes;
    bestmove_owed = user_owed;
    shared_area->hash_entries = hash_entries;
    start_children();

    // Ended early, it names what it counted in one info string: no total
    // line that a tool would read as the bench's result.
    if (stopped) {
        print_line("info string bench stopped: %llu nodes counted in %d of %d positions\n", (unsigned long long)total,
                   searched, BENCH_COUNT);
        return;
    }
    print_line("Nodes searched: %llu\n", (unsigned long long)total);
    print_line("%llu nodes %llu nps\n", (unsigned long long)total,
               (unsigned long long)(elapsed > 0 ? total * 1000 / elapsed : total * 1000));
}
