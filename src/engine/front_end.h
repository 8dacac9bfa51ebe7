// What the floors below the command loop use of the front end. The design
// makes this crossing: the root search (root/) reports to the GUI while it
// runs (the info and multi-PV lines, the currmove report, the final info
// and bestmove lines), reads the options that shape a search (MultiPV,
// Ponder, CPUTime, verbose) and, from its input poll, carries out the
// commands that arrive during the search; the PV search (search/) reads the
// PV Hash option. The definitions stay in output.cpp and uci.cpp; output.h
// and uci.h include this header rather than declaring these names again.
#pragma once

#include "board/types.h"
#include "platform/input.h"

// Principal-variation lines rebuilt from the hash tables, printed as the
// root search finds them.
void print_info(int depth, int alpha, int beta, int score);
void print_multipv(int depth, int searched);
// The end of a search: compose_best_move writes its final info line and
// bestmove line from the state the search left; report_best_move prints
// them once, when the go still owes them.
void compose_best_move();
void report_best_move();

// Keeps "info currmove <m> currmovenumber <n>" for the input poll to print
// (nothing when verbose is 0).
void set_pending_currmove(Move m, int number);
extern char pending_report[128];

extern int multipv;
extern int ponder_option;
extern int pv_hash_option;
extern int cpu_time_option;
extern int move_overhead_option;   // ms the GUI's line costs each move
extern int verbose;

// Reads one line and executes it. Does not return on "quit", at the end of
// input, or when a setoption restarts the engine.
void uci_loop();

// Whether a command line waits (one kept by a developer command, or one
// that has arrived), without blocking.
InputState command_state();

// Between the steps of a long developer command (perft, bench): answers
// "isready" and returns true when "stop" ends the command early; every
// other line, "quit" included, is kept and carried out, in order, after
// the command. At the end of the input the command runs to its end.
bool developer_poll();
