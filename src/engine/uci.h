// The UCI command loop, the options and the engine reset.
#pragma once

#include "platform/input.h"

constexpr int INPUT_LINE_SIZE = 65536;
extern char input_line[INPUT_LINE_SIZE];

extern int multipv;
extern int ponder_option;
extern int pv_hash_option;
extern int cpu_time_option;
extern int verbose;

// Reads one line and executes it. Does not return on "quit", at the end of
// input, or when a setoption restarts the engine.
void uci_loop();

// Executes the line already in input_line.
void execute_command();

// Back to a fresh game; with clear_hash in the main process both hash tables
// are cleared.
void reset_engine(int clear_hash);

// Prints the identity block and "uciok".
void print_identity();

// "ucinewgame" and Clear Hash during a search end the search and leave their
// reset to be run once the driver has returned; Hash and Threads changes
// sent during a search wait the same way. run_pending_changes carries them
// out (a Hash or Threads change restarts the engine).
extern int reset_pending;
void run_pending_changes();

// Whether a command line waits (one kept by a developer command, or one
// that has arrived), without blocking.
InputState command_state();

// Between the steps of a long developer command (perft, bench): answers
// "isready", ends the engine on "quit", and returns true when "stop" or the
// end of the input ends the command early; every other line is kept and
// carried out, in order, after the command.
bool developer_poll();
