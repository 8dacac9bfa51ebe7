// Program entry: role decision, start-up tables, the restart point, the hash
// mappings, the engine reset, the banner, then one command per turn forever.
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "board/tables.h"
#include "engine/bench.h"
#include "engine/command_line.h"
#include "engine/process_state.h"
#include "engine/uci.h"
#include "platform/cpu.h"
#include "platform/input.h"
#include "platform/output.h"
#include "search/tt.h"
#include "smp/hash_tables.h"
#include "smp/shared_area.h"

namespace {

// After a jump back to the restart point: stop whatever ran, clear the
// per-process state in the shared area and apply the new Threads value.
void restart_steps() {
    stop_split_points(0);
    set_busy(own_slot(), 0);
    for (ProcessSlot& slot : shared_area->slots) {
        slot.busy = 0;
        slot.signals = 0;
        for (SplitPoint& sp : slot.split_points) {
            sp.active = 0;
            sp.lock_count = 0;
        }
    }
    shared_area->hash_entries = hash_entries;
    if (requested_processes != 0) process_count = requested_processes;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    has_popcnt = cpu_has_popcnt();

    if (argc >= 2 && std::strncmp(argv[1], "child", 5) == 0) {
        is_child = 1;
        is_main = 0;
        owner_id = argc >= 3 ? std::atoi(argv[2]) : 0;
        process_index = argc >= 4 ? std::atoi(argv[3]) : 0;
        // Helper processes join the search with the process model; until
        // then a child has nothing to do and leaves without a word.
        return 0;
    }
    const CommandLine command = read_command_line(argc, argv);
    if (command.role == CommandRole::Help || command.role == CommandRole::Version)
        return print_command_text(command.role);
    owner_id = int(getpid());
    process_index = 0;

    cpu_count = allowed_processor_count();
    process_count = cpu_count < MAX_PROCESSES ? cpu_count : MAX_PROCESSES;

    open_shared_area();
    build_tables();

    if (setjmp(restart_context)) restart_steps();

    if (hash_remap) map_hash_tables();
    // The size actually mapped, which child processes will read.
    shared_area->hash_entries = hash_entries;
    reset_engine(hash_remap);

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
