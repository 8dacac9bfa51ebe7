// The command loop: one line per call, dispatched by whole-line or
// begins-with tests, plus option handling and the engine reset.
#include "engine/uci.h"

#include <csetjmp>
#include <cstring>

#include "board/board.h"
#include "board/fen.h"
#include "engine/bench.h"
#include "engine/deferred_lines.h"
#include "engine/epd.h"
#include "engine/eval_command.h"
#include "engine/go_command.h"
#include "engine/output.h"
#include "engine/perft.h"
#include "engine/position_command.h"
#include "engine/text.h"
#include "eval/evaluate.h"
#include "movegen/history.h"
#include "platform/input.h"
#include "platform/output.h"
#include "platform/process_state.h"
#include "root/iterate.h"
#include "root/root_search.h"
#include "root/time_control.h"
#include "search/abort.h"
#include "search/search.h"
#include "search/tt.h"
#include "smp/children.h"
#include "smp/hash_tables.h"

char input_line[INPUT_LINE_SIZE];

int multipv = 1;
int ponder_option;
int pv_hash_option = 1;
int cpu_time_option;
int move_overhead_option;
int chess960_option;
int verbose = 1;
int reset_pending;

namespace {

bool whole_line(const char* word) { return std::strcmp(input_line, word) == 0; }
bool begins_with(const char* word) { return std::strncmp(input_line, word, std::strlen(word)) == 0; }

// Threads is declared with a constant range: the processors we may use,
// at most 16, which is also the default.
constexpr int MAX_MULTIPV = 64;   // as declared by "uci"
constexpr int MAX_MOVE_OVERHEAD = 5000;   // ms, as declared by "uci"

int thread_limit() { return cpu_count < MAX_PROCESSES ? cpu_count : MAX_PROCESSES; }

// Hash and Threads changes sent during a search, carried out once it has
// ended: 0 when none waits.
int pending_hash_entries;
int pending_processes;
int pending_chess960 = -1;   // UCI_Chess960 sent during a search; -1 when none waits

// "ucinewgame" and Clear Hash: during a search the search ends first and the
// reset follows once the driver has returned. A new game also drops a
// bestmove still owed; the Clear Hash button keeps it.
void new_game_reset(bool new_game) {
    if (search_running) {
        stop_requested = 1;
        reset_pending = 1;
        return;
    }
    stop_requested = 0;
    if (new_game) bestmove_owed = 0;
    reset_engine(1);
}

// The end of the input: a bestmove still owed is printed, then the engine ends.
[[noreturn]] void end_of_input() {
    report_best_move();
    engine_exit(0);
}

// The option value is the text after the token "value"; null without one.
const char* option_value(const Tokens& t) {
    for (int i = 1; i < t.count; ++i)
        if (t.equals(i, "value")) return i + 1 < t.count ? t.start(i + 1) : "";
    return nullptr;
}

bool value_is_true(const char* v) { return v && v[0] == 't'; }

constexpr int ECHO_SIZE = 40;

// The value as it may be echoed: its first token, printable.
void echo_value(const char* value, char* out) {
    int n = 0;
    while (value[n] && value[n] != ' ' && value[n] != '\t') ++n;
    printable_copy(value, n, out, ECHO_SIZE);
}

// The option's name as sent (the words between "name" and "value"),
// printable, for the message about an unknown option.
void echo_name(const Tokens& t, char* out) {
    int first = 1;
    for (int i = 1; i < t.count; ++i)
        if (t.equals(i, "name")) {
            first = i + 1;
            break;
        }
    int last = first;
    while (last < t.count && !t.equals(last, "value")) ++last;
    if (first >= t.count || last == first) {
        out[0] = 0;
        return;
    }
    const int len = t.offset[last - 1] + t.length[last - 1] - t.offset[first];
    printable_copy(t.start(first), len, out, ECHO_SIZE);
}

// Hash in MB as sent; says when the value is clamped or rounded down.
int hash_option_entries(const char* value) {
    const long long v = parse_decimal(value);
    const int entries = hash_entries_for_mb(v);
    const int mb = entries / 65536;
    if (v != mb) {
        char shown[ECHO_SIZE];
        echo_value(value, shown);
        if (v < 1 || v > 1024)
            print_line("info string Hash value %s is not in 1..1024, using %d MB\n", shown, mb);
        else
            print_line("info string Hash %s MB rounded down to a power of two: %d MB\n", shown, mb);
    }
    return entries;
}

// Threads as sent, clamped to 1..16; says so, and when more processes are
// asked for than the processors declared.
int threads_option_value(const char* value) {
    const long long v = parse_decimal(value);
    const int n = int(v < 1 ? 1 : v > MAX_PROCESSES ? MAX_PROCESSES : v);
    char shown[ECHO_SIZE];
    echo_value(value, shown);
    if (v != n)
        print_line("info string Threads value %s is not in 1..%d, using %d\n", shown, MAX_PROCESSES, n);
    else if (n > thread_limit())
        print_line("info string Threads %d is more than the %d processors declared, running %d processes anyway\n", n,
                   thread_limit(), n);
    return n;
}

// A spin option's value as sent, clamped to its declared range lo..hi, with
// one info string when it had to be.
int spin_option_value(const char* name, const char* value, int lo, int hi) {
    const long long v = parse_decimal(value);
    const int n = int(v < lo ? lo : v > hi ? hi : v);
    if (v != n) {
        char shown[ECHO_SIZE];
        echo_value(value, shown);
        print_line("info string %s value %s is not in %d..%d, using %d\n", name, shown, lo, hi, n);
    }
    return n;
}

// The words of the option's name are compared with the option words in any
// letter case (GUIs write "MultiPv"); the words of the value never are, so a
// value cannot set another option.
void setoption_command() {
    Tokens t(input_line);
    const char* value = option_value(t);
    int name_end = 1;
    while (name_end < t.count && !t.equals(name_end, "value")) ++name_end;
    bool known = false;
    for (int i = 1; i < name_end; ++i) {
        if (t.begins_any_case(i, "Hash")) {
            known = true;
            if (!value) continue;
            const int entries = hash_option_entries(value);
            if (search_running) {
                pending_hash_entries = entries;
                print_line("info string Hash %d MB takes effect when this search has ended\n", entries / 65536);
                continue;
            }
            if (entries == hash_entries) continue;
            hash_entries = entries;
            hash_mask = entries - BUCKET_ENTRIES;
            hash_remap = 1;
            longjmp(restart_context, 1);
        } else if (t.begins_any_case(i, "Threads")) {
            known = true;
            if (!value) continue;
            const int n = threads_option_value(value);
            if (search_running) {
                pending_processes = n;
                print_line("info string Threads %d takes effect when this search has ended\n", n);
                continue;
            }
            if (n == process_count) continue;
            hash_remap = 0;
            requested_processes = n;
            longjmp(restart_context, 1);
        } else if (t.equals_any_case(i, "Move") && i + 1 < name_end && t.equals_any_case(i + 1, "Overhead")) {
            known = true;
            ++i;
            if (value) move_overhead_option = spin_option_value("Move Overhead", value, 0, MAX_MOVE_OVERHEAD);
        } else if (t.begins_any_case(i, "MultiPV")) {
            known = true;
            if (!value) continue;
            multipv = spin_option_value("MultiPV", value, 1, MAX_MULTIPV);
            stop_requested = 1;
        } else if (t.begins_any_case(i, "Ponder")) {
            known = true;
            if (value) ponder_option = value_is_true(value);
        } else if (t.begins_any_case(i, "Clear")) {
            new_game_reset(false);
            return;
        } else if (t.begins_any_case(i, "UCI_Chess960")) {
            // The running search writes its moves in the notation it began with.
            known = true;
            if (!value) continue;
            if (search_running) {
                pending_chess960 = value_is_true(value);
                print_line("info string UCI_Chess960 takes effect when this search has ended\n");
                continue;
            }
            chess960_option = value_is_true(value);
        } else if (t.begins_any_case(i, "CPUTime")) {
            known = true;
            if (value) cpu_time_option = value_is_true(value);
        } else if (t.begins_any_case(i, "PV")) {
            if (value) pv_hash_option = value_is_true(value);
            return;
        }
    }
    if (!known) {
        char name[ECHO_SIZE];
        echo_name(t, name);
        print_line("info string unknown option %s\n", name[0] ? name : "(no name)");
    }
}

// "perft N" and "go perft N": the count is capped to 1..10.
void run_perft(const Tokens& t, int at) {
    long long depth = at < t.count ? parse_decimal(t.start(at)) : 1;
    if (depth < 1) depth = 1;
    if (depth > 10) depth = 10;
    perft_command(int(depth));
}

void go_line() {
    Tokens t(input_line);
    if (t.count >= 2 && t.equals(0, "go") && t.equals(1, "perft")) {
        run_perft(t, 2);
        return;
    }
    go_command();
}

void ponderhit_command() {
    infinite = 0;
    if (!stop_requested && (root_move_count == 1 || time_is_up(time_used, 0))) stop_requested = 1;
    if (!search_running) report_best_move();
}

void quit_command() { engine_exit(0); }

// "epd": one summary line per position and no currmove lines (verbose stays
// 0 after the test); what was sent during the test is carried out after it.
void epd_command() {
    if (!open_epd_file()) return;
    verbose = 0;
    epd_test(input_line, INPUT_LINE_SIZE);
    run_pending_changes();   // "ucinewgame", Clear Hash, Hash or Threads sent during the test
}

// Developer commands beyond the protocol: bench, perft, eval. None of them
// runs while a search is in progress.
bool developer_command() {
    Tokens t(input_line);
    if (t.count == 0) return false;
    if (t.equals(0, "bench")) {
        if (!search_running) bench(t.count >= 2 ? clamp_to_int(parse_decimal(t.start(1))) : 0, true);
        return true;
    }
    if (t.equals(0, "perft")) {
        if (!search_running) run_perft(t, 1);
        return true;
    }
    if (t.equals(0, "eval") && t.count == 1) {
        if (!search_running) eval_command();
        return true;
    }
    return false;
}

}  // namespace

void print_identity() {
    print_line("id name Varn II beta2 x64\n");
    print_line("id author Fennickwaite\n");
    print_line("option name Hash type spin min 1 max 1024 default 64\n");
    print_line("option name Ponder type check default false\n");
    print_line("option name MultiPV type spin min 1 max 64 default 1\n");
    print_line("option name Clear Hash type button\n");
    print_line("option name Threads type spin min 1 max %d default %d\n", thread_limit(), thread_limit());
    print_line("option name PV Hash type check default true\n");
    print_line("option name Move Overhead type spin default 0 min 0 max %d\n", MAX_MOVE_OVERHEAD);
    print_line("option name UCI_Chess960 type check default false\n");
    print_line("uciok\n");
}

void execute_command() {
    if (whole_line("uci")) {
        print_identity();
        if (!search_running) reset_engine(1);
    } else if (whole_line("ucinewgame")) {
        new_game_reset(true);
    } else if (whole_line("isready")) {
        print_line("readyok\n");
    } else if (begins_with("position")) {
        if (!search_running) position_command();
    } else if (begins_with("go")) {
        if (!search_running) go_line();
    } else if (begins_with("setoption")) {
        setoption_command();
    } else if (whole_line("stop")) {
        stop_requested = 1;
        if (!search_running) report_best_move();
    } else if (whole_line("ponderhit")) {
        ponderhit_command();
    } else if (whole_line("quit")) {
        quit_command();
    } else if (whole_line("epd")) {
        if (!search_running) epd_command();
    } else {
        developer_command();
    }
}

void uci_loop() {
    if (!take_deferred_line(input_line) && !read_input_line(input_line, sizeof input_line)) end_of_input();
    execute_command();
}

InputState command_state() { return deferred_lines_waiting() ? INPUT_LINE : input_state(); }

bool developer_poll() {
    static char line[INPUT_LINE_SIZE];
    for (;;) {
        const InputState state = input_state();
        if (state == INPUT_NONE) return false;
        // Nobody can send "stop" any more: the command runs to its end and
        // the end of the input follows the lines kept, unless nobody can
        // read the result either (the GUI has gone).
        if (state == INPUT_ENDED) {
            if (output_closed()) engine_exit(0);
            return false;
        }
        read_input_line(line, sizeof line);
        if (std::strcmp(line, "isready") == 0) {
            print_line("readyok\n");
        } else if (std::strcmp(line, "stop") == 0) {
            return true;
        } else if (quit_deferred()) {
            // After "quit" nothing more runs.
        } else if (std::strcmp(line, "quit") == 0) {
            defer_quit();
        } else if (!defer_line(line)) {
            print_line("info string too many commands while busy; one was dropped\n");
        }
    }
}

void reset_engine(int clear_hash) {
    reset_history();
    std::memset(gain, 0, sizeof gain);
    clear_ply_records();
    if (clear_hash && is_main) clear_hash_tables();
    parse_fen(START_FEN);

    nodes = 0;
    root_best_score = 0;
    root_best_move = 0;
    infinite = 1;
    search_moves_active = 0;
    hard_limit = 0;
    soft_limit = 0;
    search_running = 0;
    stop_requested = 0;
    time_used = 0;
    verbose = 1;
    score_dropped = failed_low = best_changed = first_move_held = singular_level = 0;
    max_depth = NO_DEPTH;
    last_depth = NO_DEPTH;
    cpu_time_increment = CPU_TIME_UNSET;
    cpu_time_clock = CPU_TIME_UNSET;
    node_limit = 0;
    mate_limit = 0;
    main_process_poll = check_input;   // what the node hooks of the main process poll
    reset_pending = 0;
    if (startup_count == 0) multipv = 1;
}

void run_pending_changes() {
    if (pending_chess960 >= 0) {
        chess960_option = pending_chess960;
        pending_chess960 = -1;
    }
    if (reset_pending) {
        reset_pending = 0;
        stop_requested = 0;
        reset_engine(1);
    }
    if (!pending_hash_entries && !pending_processes && !child_died) return;
    const int entries = pending_hash_entries, processes = pending_processes;
    pending_hash_entries = pending_processes = 0;
    hash_remap = 0;
    if (entries && entries != hash_entries) {
        hash_entries = entries;
        hash_mask = entries - BUCKET_ENTRIES;
        hash_remap = 1;
    }
    if (processes && processes != process_count) {
        requested_processes = processes;
    } else if (!hash_remap) {
        // A child that died during the search is replaced without a restart:
        // the position, the search's tables and the output mode stay.
        if (child_died) replace_children();
        return;
    }
    longjmp(restart_context, 1);
}
