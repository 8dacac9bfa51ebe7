// Program entry: the role, the shared area, the start-up tables, the restart
// point, the hash mappings, the engine reset, the child processes and the
// banner, then one command (or one helping turn) per turn forever.
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <unistd.h>

#include "engine/bench.h"
#include "engine/command_line.h"
#include "engine/startup.h"
#include "engine/uci.h"
#include "platform/clock.h"
#include "platform/cpu.h"
#include "platform/input.h"
#include "platform/output.h"
#include "platform/process.h"
#include "platform/process_state.h"
#include "root/time_control.h"
#include "search/tt.h"
#include "smp/children.h"
#include "smp/hash_tables.h"
#include "smp/shared_area.h"
#include "smp/smp_stats.h"
#include "smp/split_point.h"

namespace {

// Descriptors at which a child process finds what the main process shares.
constexpr int CHILD_AREA_FD = 3;
constexpr int CHILD_PV_FD = 4;
constexpr int CHILD_HASH_FD = 5;

// Whether processes are bound to processors of their own. Measured: two
// engines started side by side at Threads 4 both bind their processes to
// the same four processors and reach about 2.2 M nodes per second each;
// unbound they reach 5.2 and 6.5 M, while one engine alone is as fast
// either way. So the scheduler places them.
constexpr bool BIND_PROCESSES = false;

// Binds this process to its preferred processor among those allowed at
// start-up (all of them with one process). The main process binds itself
// only after it has started its children, which inherit its set.
void bind_process() {
    if (!BIND_PROCESSES) return;
    if (process_count > 1)
        bind_to_preferred_processor(process_index);
    else
        bind_to_allowed_processors();
}

// After a jump back to the restart point: stop whatever ran, end the child
// processes, clear the per-process state in the shared area and apply the
// new Threads value.
void restart_steps() {
    stop_split_points(0);
    set_busy(own_slot(), 0);
    end_children();
    shared_area->hash_entries = hash_entries;
    if (requested_processes != 0) process_count = requested_processes;
    if (BIND_PROCESSES) bind_to_allowed_processors();   // for the new children to inherit
}

// A decimal number of at most 9 digits, or -1.
int small_number(const char* text) {
    if (!text || !*text) return -1;
    int v = 0;
    for (int i = 0; text[i]; ++i) {
        if (text[i] < '0' || text[i] > '9' || i >= 9) return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

// The life of a child process: it helps the main process that started it
// and nothing else. Anything that does not fit (another parent, an index
// out of range, descriptors of the wrong size) ends it without a word.
[[noreturn]] void child_main(int argc, char** argv) {
    is_child = 1;
    is_main = 0;
    owner_id = argc >= 3 ? small_number(argv[2]) : -1;
    process_index = argc >= 4 ? small_number(argv[3]) : -1;
    if (die_with_parent() != owner_id || owner_id <= 0) _exit(0);
    if (process_index < 1 || process_index >= MAX_PROCESSES) _exit(0);
    if (!attach_shared_area(CHILD_AREA_FD)) _exit(0);
    hash_entries = shared_area->hash_entries;
    if (hash_entries < 65536 || hash_entries > 1024 * 65536 || (hash_entries & (hash_entries - 1))) _exit(0);
    if (!map_inherited_hash_tables(CHILD_PV_FD, CHILD_HASH_FD)) _exit(0);
    process_count = shared_area->process_count;
    lower_priority();
    capture_allowed_processors();
    cpu_count = allowed_processor_count();
    bind_process();
    // The other children build theirs at the same time: one thread each.
    build_tables(1);
    reset_engine(0);
    set_relaxed(own_slot().ready, 1);
    for (;;) child_loop(0);
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    default_child_signal();
    has_popcnt = cpu_has_popcnt();

    if (argc >= 2 && std::strncmp(argv[1], "child", 5) == 0) child_main(argc, argv);
    const CommandLine command = read_command_line(argc, argv);
    if (command.role == CommandRole::Help || command.role == CommandRole::Version)
        return print_command_text(command.role);
    owner_id = int(getpid());
    process_index = 0;

    capture_allowed_processors();
    cpu_count = allowed_processor_count();
    process_count = cpu_count < MAX_PROCESSES ? cpu_count : MAX_PROCESSES;
    // The bench counts the same nodes everywhere: one process.
    if (command.role == CommandRole::Bench) process_count = 1;

    if (!open_shared_area()) {
        print_line("info string cannot map the shared search state\n");
        return 1;
    }
    shared_area->slots[0].ready = 1;
    build_tables();
    lock_wait_hook = lock_waited;
    lock_time_is_up = [] { return search_running == 1 && time_is_up(int64_t(tick_ms() - start_tick), 1) == 1; };
    before_exit = [] {
        print_smp_stats();
        stop_children();
    };

    if (setjmp(restart_context)) restart_steps();

    if (hash_remap) map_hash_tables();
    // The sizes actually in force, which child processes read.
    shared_area->hash_entries = hash_entries;
    shared_area->process_count = process_count;
    reset_engine(hash_remap);
    start_children();
    bind_process();

    if (startup_count == 0) {
        input_is_console = input_is_terminal();
        print_line("Varn II beta2 x64\n");
    }
    ++startup_count;

    if (command.role == CommandRole::Bench) {
        bench(command.bench_depth, false);
        engine_exit(0);
    }
    for (;;) uci_loop();
}
