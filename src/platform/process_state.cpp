/*
 * Holds the process-wide state, initialised as a lone main process, and runs the optional
 * before_exit hook ahead of std::exit.
 */
#include "platform/process_state.h"

int has_popcnt;
int is_main = 1;
int is_child;
int owner_id;
int process_index;
int cpu_count = 1;
int process_count = 1;
int requested_processes;
int startup_count;
int hash_remap = 1;
int input_is_console;
jmp_buf restart_context;

#include <cstdlib>

void (*before_exit)();

void engine_exit(int code) {
    if (before_exit) before_exit();
    std::exit(code);
}
