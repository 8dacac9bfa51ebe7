// Process-wide identity and start-up settings: which engine process this
// is, how many there are, and how it ends. Every folder reads it.
#pragma once

#include <csetjmp>

extern int has_popcnt;           // 1 when the processor has the population-count instruction
extern int is_main;              // 1 in the main process
extern int is_child;             // 1 in a child process
extern int owner_id;             // process id of the main process; names every shared object
extern int process_index;        // 0 in the main process, 1..15 in a child
extern int cpu_count;            // logical processors this process may run on
extern int process_count;        // engine processes, 1..16 (the Threads option)
extern int requested_processes;  // Threads value applied at the next restart, 0 until set
extern int startup_count;        // completed passes through the start-up sequence
extern int hash_remap;           // 1 when the main hash table must be mapped at the next pass
extern int input_is_console;     // standard input is a terminal
extern jmp_buf restart_context;  // the restart point in main

constexpr int MAX_PROCESSES = 16;

// Ends the process: child processes first, then exit with code.
[[noreturn]] void engine_exit(int code);
extern void (*before_exit)();   // set when there are child processes to end
