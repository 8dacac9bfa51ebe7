// Search output: principal-variation and multi-PV lines, the final node line
// and the bestmove line, rebuilt from the hash tables.
#pragma once

#include "board/types.h"

extern uint16_t pv_moves[65];
extern int pv_length;
extern int pv_limit;
extern char pending_report[128];

void extract_pv();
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

// "cp N" or "mate N" for a score.
void format_score(int score, char* out);
